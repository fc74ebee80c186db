#include "provision/write_batch.h"

#include <algorithm>
#include <chrono>

namespace orvex::provision {
namespace {

// How strongly a change wants the disk: the transaction does what its most demanding change asks.
int rank(Database::Sync sync) {
    switch (sync) {
        case Database::Sync::by_next_commit:
            return 0;
        case Database::Sync::after_commit:
            return 1;
        case Database::Sync::on_commit:
            return 2;
    }
    return 2;
}

void fail_all(const std::vector<Database::PendingChange*>& changes, std::exception_ptr error) {
    for (auto* change : changes) change->error = error;
}

}  // namespace

void Database::write(Sync sync, const std::function<void(Database& db)>& change) {
    PendingChange mine{.sync = sync, .change = &change};
    Writers& writers = *writers_;
    std::unique_lock lock(writers.mutex);
    writers.waiting.push_back(&mine);
    while (!mine.done) {
        if (mine.taken || writers.leading) {
            writers.changed.wait(lock);
            continue;
        }
        // This connection writes the next transaction: it waits for the turn, then takes every
        // change waiting by then, its own too. Changes that come meanwhile wait for it.
        writers.leading = true;
        lock.unlock();
        std::unique_lock turn(writers.turn, std::defer_lock);
        const bool has_turn = turn.try_lock_for(std::chrono::milliseconds(wait_milliseconds()));
        lock.lock();
        std::vector<PendingChange*> changes;
        changes.swap(writers.waiting);
        for (auto* pending : changes) pending->taken = true;
        writers.leading = false;
        writers.changed.notify_all();
        lock.unlock();
        if (has_turn) {
            write_transaction(changes, turn);
        } else {
            fail_all(changes, std::make_exception_ptr(StoreError(
                                  "The record store " + location() +
                                  " is locked: another write of this program did not end within " +
                                  std::to_string(wait_milliseconds()) + " ms")));
        }
        lock.lock();
        for (auto* pending : changes) pending->done = true;
        writers.changed.notify_all();
    }
    if (mine.error) std::rethrow_exception(mine.error);
}

// Writes one transaction of `changes` while holding the turn, which it gives up once committed:
// the next transaction starts on another connection while this one's commit reaches the disk.
void Database::write_transaction(const std::vector<PendingChange*>& changes,
                                 std::unique_lock<std::timed_mutex>& turn) {
    const PendingChange* strictest = *std::max_element(
        changes.begin(), changes.end(), [](const PendingChange* a, const PendingChange* b) {
            return rank(a->sync) < rank(b->sync);
        });
    try {
        try {
            begin_write(strictest->sync == Sync::by_next_commit ? Sync::by_next_commit
                                                                : Sync::after_commit);
            for (PendingChange* pending : changes) {
                run("SAVEPOINT orvex_change");
                try {
                    (*pending->change)(*this);
                } catch (...) {
                    pending->error = std::current_exception();
                    // Should the failure have ended the whole transaction (SQLite does so on a
                    // full disk or an I/O error), this fails, and with it every change.
                    run("ROLLBACK TO orvex_change");
                }
                run("RELEASE orvex_change");
            }
            commit();
        } catch (...) {
            try {
                rollback();
            } catch (const StoreError&) {
                // The error that ended the transaction is the one reported.
            }
            throw;
        }
        turn.unlock();
        sync_committed();
    } catch (...) {
        fail_all(changes, std::current_exception());
    }
}

}  // namespace orvex::provision
