#pragma once

namespace orvex::cli {
class Group;
}

namespace orvex {

class BaseCommands;

// Registers burn-key and burn-key-digest in the form of the command set's chip.
void add_key_commands(cli::Group& group, BaseCommands& commands);

}  // namespace orvex
