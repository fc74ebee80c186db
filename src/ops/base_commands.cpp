#include "ops/base_commands.h"

#include <utility>

#include "core/fatal_error.h"
#include "efuse/model/kova_efuses_base.h"
#include "orvex/run_options.h"

namespace orvex {

BaseCommands::BaseCommands(std::string chip_name, EfuseSetFactory efuse_lib,
                           const KeyCommandsTraits* key_commands,
                           const ChipCommandsTraits* chip_commands)
    : CHIP_NAME(std::move(chip_name)),
      efuse_lib(std::move(efuse_lib)),
      key_commands(key_commands),
      chip_commands(chip_commands) {}

BaseCommands::~BaseCommands() {
    try {
        close();
    } catch (...) {
        // Closing a port on the way out must not end the program.
    }
}

void BaseCommands::get_efuses(bool skip_connect, bool debug_mode, bool do_not_confirm,
                              const std::optional<std::filesystem::path>& extend_efuse_table) {
    if (!kova) {
        throw FatalError("get_efuses: kova is not set");
    }
    if (CHIP_NAME != kova->CHIP_NAME()) {
        throw FatalError("get_efuses: Mismatch chip name (" + CHIP_NAME +
                         " != " + kova->CHIP_NAME() + ")");
    }
    if (!efuse_lib) {
        throw FatalError("get_efuses: efuse_lib is not set");
    }
    efuses = efuse_lib(kova, RunOptions{.skip_connect = skip_connect,
                                        .debug = debug_mode,
                                        .do_not_confirm = do_not_confirm,
                                        .extend_efuse_table = extend_efuse_table});
}

void BaseCommands::_close_port(const KovaPtr& kova, bool external) {
    if (kova && !external && !kova->is_virtual() && kova->has_port()) {
        kova->close_port();
    }
}

void BaseCommands::close() {
    if (!closed_) {
        closed_ = true;
        _close_port(kova, external_kova);
    }
}

KovaEfusesBase& BaseCommands::efuse_set(const std::string& operation) {
    if (!efuses) {
        throw FatalError(operation + ": the eFuse set is not built (call get_efuses() first)");
    }
    return *efuses;
}

void BaseCommands::use_batch_mode() {
    ++efuse_set("use_batch_mode").batch_mode_cnt;
}

bool BaseCommands::burn_all(bool check_batch_mode) {
    KovaEfusesBase& set = efuse_set("burn_all");
    --set.batch_mode_cnt;
    return set.burn_all(check_batch_mode);
}

}  // namespace orvex
