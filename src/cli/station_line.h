#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvex::cli {

// A `provision` line with more than one --port, a pattern of ports, --continuous, --max-boards or
// --events is a station job: each port's board runs as a one-port `provision` line on a thread of
// its own, after one confirmation for the whole job. Returns the job's exit code, or nothing when
// the line is not a station job. `groups` are the line's words: global options first, then one
// group per command.
std::optional<int> run_station_line(const std::vector<std::vector<std::string>>& groups);

}  // namespace orvex::cli
