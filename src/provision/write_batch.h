#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

#include "provision/database.h"

// The writers of one store within this process (Database::write): the changes waiting for the
// next transaction, and the turn every writing transaction takes.
namespace orvex::provision {

struct Database::PendingChange {
    using Clock = std::chrono::steady_clock;

    Sync sync = Sync::by_next_commit;
    const std::function<void(Database&)>* change = nullptr;
    Clock::time_point deadline{};  // when the wait of the connection that asked for it is over
    bool taken = false;            // a transaction holds it
    bool done = false;             // that transaction ended: committed, synced or failed
    std::exception_ptr error{};
};

struct Database::Writers {
    std::timed_mutex turn;  // a writing transaction of this process, batched or not
    std::mutex mutex;       // guards the members below
    std::condition_variable changed;
    std::vector<PendingChange*> waiting;
    bool leading = false;  // a connection waits for the turn to write the waiting changes
};

}  // namespace orvex::provision
