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

}  // namespace orvex
