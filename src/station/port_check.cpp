/*
 * Asks the board on each port who it is and turns the answer into a verdict with a reason.
 * check_ports visits the ports one after another through the caller's identify function, and
 * port_check_text lays the results out for the operator.
 */
#include "station/port_check.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include "core/log.h"
#include "station/run_output.h"

namespace orvex::station {
namespace {

PortCheck check_port(const std::string& port, const IdentifyPort& identify) {
    std::ostringstream out, err;
    int code = 0;
    {
        // Captures what identify writes on this thread; the block ends before the buffers are
        // read.
        log::ThreadOutput own_lines(out, err);
        code = identify(port);
    }
    if (code != 0) return {port, false, failure_of(err.str())};
    // With exceptions off, malformed output gives a discarded value, which is tested next.
    const auto id = nlohmann::json::parse(out.str(), nullptr, false);
    if (id.is_discarded() || !id.is_object() || !id.contains("chip"))
        return {port, false, "its board's identity cannot be read"};
    std::string text = "a " + id.value("chip", std::string()) + " board, factory MAC " +
                       id.value("factory_mac", std::string());
    if (id.contains("unique_id") && id["unique_id"].is_string())
        text += ", unique id " + id["unique_id"].get<std::string>();
    // A missing "blank" member counts as not blank. The board did answer, so its description stays
    // in the reason.
    if (id.value("blank", false)) return {port, false, text + ": a blank identity, refused"};
    return {port, true, text};
}

}  // namespace

std::vector<PortCheck> check_ports(const std::vector<std::string>& ports,
                                   const IdentifyPort& identify) {
    std::vector<PortCheck> checks;
    for (const std::string& port : ports) checks.push_back(check_port(port, identify));
    return checks;
}

std::string port_check_text(const std::vector<PortCheck>& checks) {
    std::string text = "Ports checked:";
    for (const PortCheck& check : checks)
        text += "\n  " + check.port + ": " + (check.ready ? "" : "cannot be used: ") + check.text;
    return text;
}

}  // namespace orvex::station
