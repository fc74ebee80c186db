#pragma once

namespace orvex {

class BaseCommands;
namespace cli {
class Group;
}

// Registers the commands every chip offers, with their arguments, options and help. The eFuse
// and block names in arguments and help come from the command set's eFuse set; without one
// (help while the set cannot be built) they are left out.
void add_shared_commands(cli::Group& group, BaseCommands& commands);

namespace cli {
// Registers the commands of the command set on the group: the shared ones, then the chip's own.
// Needs the command set's eFuse set (get_efuses) first.
void add_cli_commands(Group& group, BaseCommands& commands);
}  // namespace cli

}  // namespace orvex
