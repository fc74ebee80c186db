// The command set's manifest operations: each hands the eFuse set to its operation.
#include "ops/apply_config.h"
#include "ops/base_commands.h"
#include "ops/export_config.h"

namespace orvex {

void BaseCommands::export_config(bool all, const std::optional<std::filesystem::path>& file) {
    ::orvex::export_config(efuse_set("export_config"), key_commands, all, file);
}

void BaseCommands::apply_config(const std::filesystem::path& manifest) {
    ::orvex::apply_config(*this, manifest);
}

}  // namespace orvex
