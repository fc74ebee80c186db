/*
 * Checks option values by exact comparison and words the problem, with an empty string meaning the
 * value is fine; the chip check puts "auto" ahead of the chip keys and hands over to the general
 * choice check.
 */
#include "cli/option_types.h"

#include <algorithm>
#include <string>

#include "core/closest_names.h"

namespace orvex {

std::string choices_text(const std::vector<std::string>& choices) {
    std::string text = "[";
    for (std::size_t i = 0; i < choices.size(); ++i) {
        text += (i == 0 ? "" : "|") + choices[i];
    }
    return text + "]";
}

std::string choice_problem(const std::vector<std::string>& choices, const std::string& value) {
    if (std::find(choices.begin(), choices.end(), value) != choices.end()) {
        return {};
    }
    // For value x and choices a and b the text reads: 'x' is not one of 'a', 'b'. A close-name
    // hint follows on its own line when there is one.
    std::string quoted;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        quoted += (i == 0 ? "'" : ", '") + choices[i] + "'";
    }
    const std::string hint = did_you_mean(value, choices);
    return "'" + value + "' is not one of " + quoted + "." + (hint.empty() ? "" : "\n" + hint);
}

std::string chip_problem(const std::vector<std::string>& chip_keys, const std::string& value) {
    std::vector<std::string> choices = {"auto"};
    choices.insert(choices.end(), chip_keys.begin(), chip_keys.end());
    return choice_problem(choices, value);
}

std::string serial_port_problem(const std::string& value) {
    return value.empty() ? "The serial port name is empty." : "";
}

}  // namespace orvex
