#include "cli/option_types.h"

#include <algorithm>
#include <string>

namespace orvex {

std::string choices_text(const std::vector<std::string>& choices) {
    std::string text = "[";
    for (std::size_t i = 0; i < choices.size(); ++i) {
        text += (i == 0 ? "" : "|") + choices[i];
    }
    return text + "]";
}

CLI::Validator ChoiceType(const std::vector<std::string>& choices) {
    return CLI::Validator(
        [choices](std::string& value) -> std::string {
            if (std::find(choices.begin(), choices.end(), value) != choices.end()) {
                return {};
            }
            std::string quoted;
            for (std::size_t i = 0; i < choices.size(); ++i) {
                quoted += (i == 0 ? "'" : ", '") + choices[i] + "'";
            }
            return "'" + value + "' is not one of " + quoted + ".";
        },
        choices_text(choices));
}

CLI::Validator ChipType(const std::vector<std::string>& chip_keys) {
    std::vector<std::string> choices = {"auto"};
    choices.insert(choices.end(), chip_keys.begin(), chip_keys.end());
    return ChoiceType(choices);
}

CLI::Validator SerialPortType() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            if (value.empty()) {
                return "The serial port name is empty.";
            }
            return {};
        },
        "PORT");
}

CLI::Validator ResetModeType() {
    return ChoiceType(RESET_MODES);
}

}  // namespace orvex
