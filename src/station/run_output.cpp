/*
 * Scans a run's error output line by line for a short reason; the last fatal message wins, then
 * the last line that is not blank.
 */
#include "station/run_output.h"

#include <sstream>

namespace orvex::station {

std::string failure_of(const std::string& error_output) {
    const std::string prefix = "A fatal error occurred: ";
    std::istringstream lines(error_output);
    std::string line, last, fatal;
    while (std::getline(lines, line)) {
        if (line.rfind(prefix, 0) == 0) fatal = line.substr(prefix.size());
        if (line.find_first_not_of(" \t") != std::string::npos) last = line;
    }
    return fatal.empty() ? last : fatal;
}

}  // namespace orvex::station
