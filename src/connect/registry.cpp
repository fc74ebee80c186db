#include "connect/registry.h"

#include <map>
#include <mutex>

#include "chips/chip_list.h"
#include "core/fatal_error.h"
#include "efuse/emulator/virtual_controllers.h"
#include "efuse/sets/make_kova_efuses.h"
#include "link/chip_names.h"
#include "link/serial_link.h"
#include "ops/base_commands.h"

namespace orvex {
namespace {

// The factories of a registry row.

LinkFactory serial_link(const std::string& display_name) {
    return [display_name](const std::optional<std::string>& port, int baud) -> KovaPtr {
        if (!port) {
            return std::make_shared<SerialLink>(display_name);
        }
        return std::make_shared<SerialLink>(display_name, *port, baud);
    };
}

std::unique_ptr<BaseCommands> shared_commands(const DefChip& chip) {
    return std::make_unique<BaseCommands>(chip.display_name, chip.kova_efuses, chip.key_commands,
                                          chip.chip_commands);
}

// The chip's virtual eFuse controller.
VirtualControllerFactory virtual_controller(const ChipDescription& chip) {
    return [&chip](const std::optional<std::string>& virt_efuse_file, bool debug,
                   bool read_only) -> KovaPtr {
        std::optional<std::filesystem::path> file;
        if (virt_efuse_file) {
            file = *virt_efuse_file;
        }
        return make_virtual_controller(chip, file, debug,
                                       read_only ? EfuseFileAccess::read : EfuseFileAccess::write);
    };
}

// The chip's eFuse set over a link.
EfuseSetFactory efuse_set(const ChipDescription& chip) {
    return [&chip](KovaPtr kova, const RunOptions& options) -> std::shared_ptr<KovaEfusesBase> {
        return make_kova_efuses(chip, std::move(kova), options);
    };
}

// The registry row of a chip: its key and display name with the factories of its parts.
DefChip registry_row(const ChipDescription& chip) {
    DefChip row{std::string(chip.key), std::string(chip.name)};
    row.chip_class = serial_link(row.display_name);
    row.emulate_efuse_controller = virtual_controller(chip);
    row.kova_efuses = efuse_set(chip);
    row.commands = shared_commands;
    row.key_commands = chip.key_commands;
    row.chip_commands = chip.chip_commands;
    return row;
}

}  // namespace

const char* const DEFAULT_CHIP = DEFAULT_CHIP_KEY;

std::string chip_key_of_link(const KOVALoader& link) {
    return strip_chip_name(link.CHIP_NAME());
}

const std::vector<std::string> SUPPORTED_COMMANDS = [] {
    std::vector<std::string> all = SUPPORTED_READ_COMMANDS;
    all.insert(all.end(), SUPPORTED_BURN_COMMANDS.begin(), SUPPORTED_BURN_COMMANDS.end());
    all.insert(all.end(), DEPRECATED_COMMANDS.begin(), DEPRECATED_COMMANDS.end());
    return all;
}();

// One row per chip family, in the order of the chip list.
const std::vector<DefChip>& SUPPORTED_CHIPS() {
    static const std::vector<DefChip> chips = [] {
        std::vector<DefChip> rows;
        for (const ChipDescription* chip : chip_descriptions()) {
            rows.push_back(registry_row(*chip));
        }
        return rows;
    }();
    return chips;
}

const DefChip* find_chip(const std::string& key) {
    // Only the row asked for is made (with its chip's description): a run needs one chip, and
    // making the rows of all of them costs a start-up more than reading the chip's fields.
    static std::mutex lock;
    static std::map<std::string, DefChip, std::less<>> rows;
    const std::lock_guard<std::mutex> guard(lock);
    if (const auto it = rows.find(key); it != rows.end()) return &it->second;
    const ChipDescription* chip = find_chip_description(key);
    if (chip == nullptr) return nullptr;
    return &rows.emplace(key, registry_row(*chip)).first->second;
}

std::vector<std::string> chip_keys() {
    std::vector<std::string> keys;
    for (std::string_view key : chip_list_keys()) keys.emplace_back(key);
    return keys;
}

}  // namespace orvex
