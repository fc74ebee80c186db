#pragma once

#include <functional>
#include <string>
#include <vector>

// A station job: `provision` on many ports of one process, a worker thread per port, so a board on
// one port never waits for a board on another. The job owns what is process-wide: the interrupt
// signals, the live view, the event stream.
namespace orvex::station {

struct JobOptions {
    bool continuous = false;  // a port waits for the next board after each one
    int max_boards = 0;       // the job ends after this many boards in all; 0: no limit
    std::string events;       // "-", a file, or empty for none
    // Called in a port's own thread when it has no more boards to run.
    std::function<void()> port_ended{};
};

// Runs one board on `port` as a one-port `provision` line would, and returns its exit code. Its
// lines go to the thread's own output (log::ThreadOutput), which the job keeps per board.
using RunBoard = std::function<int(const std::string& port)>;

// The job's exit code: 0 when every board was provisioned, otherwise the worst of the boards'
// codes (3 partly burned before 2 refused or failed before 1 declined); a port that cannot be
// opened counts as 2.
int run_job(const std::vector<std::string>& ports, const RunBoard& run_board,
            const JobOptions& options);

}  // namespace orvex::station
