#pragma once

#include <string>
#include <vector>

// The ports of a station job: every --port as given, patterns (/dev/ttyUSB*) expanded.
namespace orvex::station {

struct PortList {
    std::vector<std::string> ports;  // in the order given; a pattern's matches sorted
    // Reasons the job cannot start (a port given twice, a pattern that matches nothing). A port
    // that does not exist is not among them: it is reported by its own worker while the other
    // ports go on.
    std::vector<std::string> problems;
};

// A word with *, ? or [ is a pattern (glob(7)); any other word is a port's path as it is. Two
// words that name the same device (the same path, or two paths that resolve to one file, such
// as a /dev/serial/by-id/ link and its target) are refused.
PortList expand_ports(const std::vector<std::string>& given);

}  // namespace orvex::station
