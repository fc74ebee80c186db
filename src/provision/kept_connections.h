#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

#include "provision/database.h"

// A station job provisions many boards in one process, each board a run of its own that opens
// the record store. While a KeptConnections lives, a connection to its store is kept open when
// the run that used it ends, and handed to the next run that opens the store: each port opens
// the store once for the job instead of once per board. Each connection serves one run at a
// time; their writes still go through the process's writers (Database::write) and the store's
// own lock.
namespace orvex::provision {

class KeptConnections {
  public:
    explicit KeptConnections(const std::string& location);
    ~KeptConnections();  // closes the connections no run holds; a held one closes when its run ends
    KeptConnections(const KeptConnections&) = delete;
    KeptConnections& operator=(const KeptConnections&) = delete;

    // Opens connections in the background, each made ready as a run opens the store, while the
    // job's ports connect to their boards, until `count` are kept or held by runs: each port's
    // first board finds one open. A store that cannot be opened is left to the runs, which
    // report why.
    void open_ahead(std::size_t count);
    // Closes one connection no run holds, in the caller's thread: a port whose boards are done
    // closes one while the other ports go on, instead of the job's end closing every one in turn.
    void close_one();

    struct Pool;

  private:
    std::shared_ptr<Pool> pool_;
    std::atomic<bool> closing_{false};
    std::thread opening_;
};

// A connection to the store at `location` from the kept ones (a new one when none is free), or
// nullptr when no KeptConnections keeps that store with these options. It goes back to be kept
// when its last holder lets it go, unless it is still inside a transaction or lost.
std::shared_ptr<Database> kept_connection(const std::string& location, const OpenOptions& options);

}  // namespace orvex::provision
