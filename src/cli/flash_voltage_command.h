#pragma once

namespace orvex::cli {
class Group;
}

namespace orvex {

class BaseCommands;

// Registers set-flash-voltage where the command set's chip offers it.
void add_flash_voltage_command(cli::Group& group, BaseCommands& commands);

}  // namespace orvex
