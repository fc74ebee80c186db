// The command set's manifest operations: each hands the eFuse set to its operation.
#include <cctype>

#include "ops/base_commands.h"
#include "ops/export_config.h"

namespace orvex {
namespace {

// The chip key is the display name in lower case.
std::string chip_key(const BaseCommands& commands) {
    std::string key = commands.CHIP_NAME;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

}  // namespace

void BaseCommands::export_config(bool all, const std::optional<std::filesystem::path>& file) {
    ::orvex::export_config(efuse_set("export_config"), key_commands, chip_key(*this), all, file);
}

}  // namespace orvex
