#include "chips/registry.h"

#include "core/fatal_error.h"
#include "efuse/emulator/virtual_kova.h"
#include "efuse/sets/make_kova_efuses.h"
#include "link/serial_link.h"
#include "ops/base_commands.h"

namespace orvex {
namespace {

// Default factories, used by a row whose chip has no part of its own.

LinkFactory serial_link(const std::string& display_name) {
    return [display_name](const std::optional<std::string>& port, int baud) -> KovaPtr {
        if (!port) {
            return std::make_shared<SerialLink>(display_name);
        }
        return std::make_shared<SerialLink>(display_name, *port, baud);
    };
}

std::unique_ptr<BaseCommands> shared_commands(const DefChip& chip) {
    return std::make_unique<BaseCommands>(chip.display_name, chip.kova_efuses);
}

// The chip's virtual eFuse controller.
VirtualControllerFactory virtual_controller(const std::string& key) {
    return [key](const std::optional<std::string>& virt_efuse_file, bool debug) -> KovaPtr {
        std::optional<std::filesystem::path> file;
        if (virt_efuse_file) {
            file = *virt_efuse_file;
        }
        return make_virtual_kova(key, file, debug);
    };
}

// The chip's eFuse set over a link.
EfuseSetFactory efuse_set(const std::string& key) {
    return [key](KovaPtr kova, const EfuseSetOptions& options) -> std::shared_ptr<KovaEfusesBase> {
        return make_kova_efuses(key, std::move(kova), options);
    };
}

// A registry row as written in the table below: an empty factory takes the default above.
DefChip complete_row(DefChip row) {
    if (!row.chip_class) {
        row.chip_class = serial_link(row.display_name);
    }
    if (!row.emulate_efuse_controller) {
        row.emulate_efuse_controller = virtual_controller(row.key);
    }
    if (!row.kova_efuses) {
        row.kova_efuses = efuse_set(row.key);
    }
    if (!row.commands) {
        row.commands = shared_commands;
    }
    return row;
}

}  // namespace

const std::vector<std::string> SUPPORTED_COMMANDS = [] {
    std::vector<std::string> all = SUPPORTED_READ_COMMANDS;
    all.insert(all.end(), SUPPORTED_BURN_COMMANDS.begin(), SUPPORTED_BURN_COMMANDS.end());
    all.insert(all.end(), DEPRECATED_COMMANDS.begin(), DEPRECATED_COMMANDS.end());
    return all;
}();

// One row per chip family, in registry order. A chip gets its own part by setting the matching
// factory of its row; nullptr keeps the default.
const std::vector<DefChip>& SUPPORTED_CHIPS() {
    static const std::vector<DefChip> chips = [] {
        const DefChip rows[] = {
            // key, display name; then, only where the chip has its own: link, virtual
            // controller, eFuse set, command set
            {"lumet", "LUMET"},   {"rostik", "ROSTIK"}, {"sorvin", "SORVIN"}, {"ulvar", "ULVAR"},
            {"vesko", "VESKO"},   {"tamsk", "TAMSK"},   {"wexa", "WEXA"},     {"ysolt", "YSOLT"},
            {"zerret", "ZERRET"}, {"bramik", "BRAMIK"}, {"cadrel", "CADREL"}, {"pellix", "PELLIX"},
            {"quarn", "QUARN"},   {"dovrin", "DOVRIN"},
        };
        std::vector<DefChip> complete;
        for (const DefChip& row : rows) {
            complete.push_back(complete_row(row));
        }
        return complete;
    }();
    return chips;
}

const DefChip* find_chip(const std::string& key) {
    for (const DefChip& chip : SUPPORTED_CHIPS()) {
        if (chip.key == key) {
            return &chip;
        }
    }
    return nullptr;
}

std::vector<std::string> chip_keys() {
    std::vector<std::string> keys;
    for (const DefChip& chip : SUPPORTED_CHIPS()) {
        keys.push_back(chip.key);
    }
    return keys;
}

}  // namespace orvex
