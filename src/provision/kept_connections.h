#pragma once

#include <memory>
#include <string>

#include "provision/database.h"

// A station job provisions many boards in one process, each board a run of its own that opens
// the record store. While a KeptConnections lives, a connection to its store is kept open when
// the run that used it ends, and handed to the next run that opens the store: each port opens
// the store once for the job instead of once per board. Each connection serves one run at a
// time; writers still take their turns (Database::writers) and the store's own lock.
namespace orvex::provision {

class KeptConnections {
  public:
    explicit KeptConnections(const std::string& location);
    ~KeptConnections();  // closes the connections no run holds; a held one closes when its run ends
    KeptConnections(const KeptConnections&) = delete;
    KeptConnections& operator=(const KeptConnections&) = delete;

    struct Pool;

  private:
    std::shared_ptr<Pool> pool_;
};

// A connection to the store at `location` from the kept ones (a new one when none is free), or
// nullptr when no KeptConnections keeps that store with these options. It goes back to be kept
// when its last holder lets it go, unless it is still inside a transaction or lost.
std::shared_ptr<Database> kept_connection(const std::string& location, const OpenOptions& options);

}  // namespace orvex::provision
