#include "efuse/emulator/virtual_controllers.h"

#include <string>

#include "chips/bramik/mem_definition.h"
#include "chips/cadrel/mem_definition.h"
#include "chips/dovrin/mem_definition.h"
#include "chips/lumet/emulator.h"
#include "chips/pellix/mem_definition.h"
#include "chips/quarn/mem_definition.h"
#include "chips/rostik/mem_definition.h"
#include "chips/sorvin/mem_definition.h"
#include "chips/tamsk/mem_definition.h"
#include "chips/ulvar/mem_definition.h"
#include "chips/vesko/mem_definition.h"
#include "chips/wexa/mem_definition.h"
#include "chips/ysolt/mem_definition.h"
#include "chips/zerret/mem_definition.h"
#include "core/fatal_error.h"
#include "efuse/emulator/rs_emulate_efuse_controller.h"

namespace orvex {

namespace {

// A Reed-Solomon chip's virtual controller: its tables and what it answers about itself, where that
// differs from the usual virtual chip.
struct RsVirtualChip {
    std::string_view key;
    const ChipTables& (*tables)();
    EmulatedChipIdentity identity;
};

const RsVirtualChip RS_VIRTUAL_CHIPS[] = {
    {"rostik", rostik::tables, {.major_version = 1}},
    {"sorvin", sorvin::tables, {.minor_version = 4}},
    {"ulvar", ulvar::tables, {}},
    {"vesko", vesko::tables, {}},
    {"tamsk", tamsk::tables, {}},
    {"wexa", wexa::tables, {}},
    {"ysolt", ysolt::tables, {.crystal_mhz = 32}},
    {"zerret", zerret::tables, {.crystal_mhz = 32}},
    {"bramik", bramik::tables, {.crystal_mhz = 32}},
    // A revision 3.0 chip: its fields follow the 3.0 layout.
    {"cadrel", cadrel::tables, {.major_version = 3, .definitions_revision = "cadrel_v3.0"}},
    {"pellix", pellix::tables, {.major_version = 1}},
    {"quarn", quarn::tables, {.minor_version = 2}},
    // Burning accepts only a 32 MHz crystal on this chip.
    {"dovrin", dovrin::tables, {.crystal_mhz = 32}},
};

}  // namespace

std::shared_ptr<EmulateEfuseControllerBase> make_virtual_controller(
    std::string_view chip_key, const std::optional<std::filesystem::path>& efuse_file, bool debug) {
    if (chip_key == "lumet")
        return std::make_shared<lumet::EmulateEfuseController>(efuse_file, debug);
    for (const RsVirtualChip& chip : RS_VIRTUAL_CHIPS) {
        if (chip.key == chip_key) {
            return std::make_shared<RsEmulateEfuseController>(chip.tables(), chip.identity,
                                                              efuse_file, debug);
        }
    }
    throw FatalError("No virtual eFuse controller for chip '" + std::string(chip_key) + "'");
}

KovaPtr make_virtual_kova(std::string_view chip_key,
                          const std::optional<std::filesystem::path>& efuse_file, bool debug) {
    return make_virtual_controller(chip_key, efuse_file, debug);
}

}  // namespace orvex
