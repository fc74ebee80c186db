#include "cli/flash_voltage_command.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cli/group.h"
#include "cli/option_types.h"
#include "cli/param_types.h"
#include "efuse/chip_commands/chip_commands_traits.h"
#include "ops/base_commands.h"

namespace orvex {

void add_flash_voltage_command(cli::Group& group, BaseCommands& commands) {
    if (commands.chip_commands == nullptr || commands.chip_commands->flash_voltage == nullptr ||
        !group.wants("set-flash-voltage")) {
        return;
    }
    const FlashVoltageTraits& traits = *commands.chip_commands->flash_voltage;
    const std::vector<std::string> voltages = {"1.8V", "3.3V", "OFF"};
    const std::string metavar = choices_text(voltages);
    cli::CommandSpec spec{.name = "set-flash-voltage",
                          .help = std::string(traits.help),
                          .short_help = std::string(traits.short_help)};
    spec.positionals.push_back(cli::Positional{
        "voltage",
        metavar,
        false,
        true,
        [voltages, metavar](const std::vector<std::string>& words, cli::ParsedCommand& parsed) {
            if (std::find(voltages.begin(), voltages.end(), words.front()) == voltages.end()) {
                bad_value(metavar, "'" + words.front() + "' is not one of '1.8V', '3.3V', 'OFF'.");
            }
            parsed.values.voltage = words.front();
        },
        {{.names = cli::name_list(voltages)}}});
    spec.run = [&commands](cli::ParsedCommand& parsed) {
        commands.set_flash_voltage(parsed.values.voltage);
    };
    group.add_command(spec);
}

}  // namespace orvex
