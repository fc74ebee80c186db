#include "efuse/emulator/virtual_controllers.h"

#include <string>

#include "chips/bramik/emulator.h"
#include "chips/cadrel/emulator.h"
#include "chips/dovrin/emulator.h"
#include "chips/lumet/emulator.h"
#include "chips/pellix/emulator.h"
#include "chips/quarn/emulator.h"
#include "chips/rostik/emulator.h"
#include "chips/sorvin/emulator.h"
#include "chips/tamsk/emulator.h"
#include "chips/ulvar/emulator.h"
#include "chips/vesko/emulator.h"
#include "chips/wexa/emulator.h"
#include "chips/ysolt/emulator.h"
#include "chips/zerret/emulator.h"
#include "link/fatal_error.h"

namespace orvex {

namespace {

template <typename Controller>
std::shared_ptr<EmulateEfuseControllerBase> make(const std::optional<std::filesystem::path>& file,
                                                 bool debug) {
    return std::make_shared<Controller>(file, debug);
}

using Factory = std::shared_ptr<EmulateEfuseControllerBase> (*)(
    const std::optional<std::filesystem::path>&, bool);

constexpr std::pair<std::string_view, Factory> FACTORIES[] = {
    {"lumet", make<lumet::EmulateEfuseController>},
    {"rostik", make<rostik::EmulateEfuseController>},
    {"sorvin", make<sorvin::EmulateEfuseController>},
    {"ulvar", make<ulvar::EmulateEfuseController>},
    {"vesko", make<vesko::EmulateEfuseController>},
    {"tamsk", make<tamsk::EmulateEfuseController>},
    {"wexa", make<wexa::EmulateEfuseController>},
    {"ysolt", make<ysolt::EmulateEfuseController>},
    {"zerret", make<zerret::EmulateEfuseController>},
    {"bramik", make<bramik::EmulateEfuseController>},
    {"cadrel", make<cadrel::EmulateEfuseController>},
    {"pellix", make<pellix::EmulateEfuseController>},
    {"quarn", make<quarn::EmulateEfuseController>},
    {"dovrin", make<dovrin::EmulateEfuseController>},
};

}  // namespace

std::shared_ptr<EmulateEfuseControllerBase> make_virtual_controller(
    std::string_view chip_key, const std::optional<std::filesystem::path>& efuse_file, bool debug) {
    for (const auto& [key, factory] : FACTORIES) {
        if (key == chip_key) return factory(efuse_file, debug);
    }
    throw FatalError("No virtual eFuse controller for chip '" + std::string(chip_key) + "'");
}

KovaPtr make_virtual_kova(std::string_view chip_key,
                          const std::optional<std::filesystem::path>& efuse_file, bool debug) {
    return make_virtual_controller(chip_key, efuse_file, debug);
}

}  // namespace orvex
