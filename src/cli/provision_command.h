#pragma once

namespace orvex {

class BaseCommands;
namespace cli {
class Group;
}

// Registers `provision MANIFEST --records STORE`.
void add_provision_command(cli::Group& group, BaseCommands& commands);

}  // namespace orvex
