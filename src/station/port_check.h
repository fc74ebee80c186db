#pragma once

#include <functional>
#include <string>
#include <vector>

// What a station's dry run says of its ports: the board that answers on each, or why none can be
// provisioned there. Nothing is written to any board.
namespace orvex::station {

// Runs `identify --format json` on the port quietly, its output going to this thread's streams;
// gives the run's exit code.
using IdentifyPort = std::function<int(const std::string& port)>;

struct PortCheck {
    std::string port;
    bool ready = false;
    std::string text;  // the board ("a SORVIN board, factory MAC ..."), or why the port fails
};

std::vector<PortCheck> check_ports(const std::vector<std::string>& ports,
                                   const IdentifyPort& identify);

// "Ports checked:" and a line per port.
std::string port_check_text(const std::vector<PortCheck>& checks);

}  // namespace orvex::station
