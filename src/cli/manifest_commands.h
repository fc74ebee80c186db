#pragma once

#include <string>
#include <vector>

namespace orvex {

class BaseCommands;
namespace cli {
class Group;
}

// Whether a command group (its command word first) is an export-config that writes its manifest to
// standard output (no --file, or "-"): the run then keeps standard output for the manifest.
bool exports_to_standard_output(const std::vector<std::string>& group);

// Registers export-config and apply-config.
void add_manifest_commands(cli::Group& group, BaseCommands& commands);

}  // namespace orvex
