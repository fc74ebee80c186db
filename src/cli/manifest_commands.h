#pragma once

namespace orvex {

class BaseCommands;
namespace cli {
class Group;
}

// Registers export-config and apply-config.
void add_manifest_commands(cli::Group& group, BaseCommands& commands);

}  // namespace orvex
