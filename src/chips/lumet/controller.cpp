#include "chips/lumet/controller.h"

#include <string>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/controller/controller_messages.h"
#include "link/register_batch.h"

namespace orvex {
namespace {

constexpr std::string_view TIMEOUT_MESSAGE =
    "Timed out waiting for eFuse controller command to complete";

// "The eFuse supports only xtal=26M, 40M and 80M (xtal was 25)."
std::string unsupported_xtal_message(const std::map<int, ClkSettings>& settings, int xtal) {
    std::string text = "The eFuse supports only xtal=";
    std::size_t n = 0;
    for (const auto& [mhz, row] : settings) {
        if (n > 0) {
            // The map is in ascending order. With three rows, n = 1 puts a comma before the second
            // value and n = 2 puts "and" before the last.
            text += n + 1 == settings.size() ? " and " : ", ";
        }
        text += std::to_string(mhz) + "M";
        ++n;
    }
    return text + " (xtal was " + std::to_string(xtal) + ").";
}

}  // namespace

LumetController::LumetController(ControllerHost& host, const lumet::ClassicRegisters& regs,
                                 ControllerClock clock)
    : host_(host), regs_(regs), clock_(std::move(clock)) {}

int LumetController::read_coding_scheme() {
    const auto scheme = static_cast<int>(kova().read_efuse(regs_.EFUSE_CODING_SCHEME_WORD) &
                                         regs_.EFUSE_CODING_SCHEME_MASK);
    // Both forms of "no coding" become one value here, so callers compare with a single constant.
    // Other values pass through unchecked.
    if (scheme == EfuseRegistersBase::CODING_SCHEME_NONE_RECOVERY) {
        return EfuseRegistersBase::CODING_SCHEME_NONE;
    }
    return scheme;
}

const ClkSettings& LumetController::clock_settings() {
    const int xtal = kova().get_crystal_freq();
    const auto row = regs_.EFUSE_CLK_SETTINGS.find(xtal);
    if (row == regs_.EFUSE_CLK_SETTINGS.end()) {
        throw FatalError(unsupported_xtal_message(regs_.EFUSE_CLK_SETTINGS, xtal));
    }
    // The reference points into the table held by regs_, not to a copy.
    return row->second;
}

void LumetController::efuse_controller_setup() {
    // Called only for its exception; the row itself is looked up again when burning.
    clock_settings();
}

void LumetController::program(int /*block*/) {
    const ClkSettings& clk = clock_settings();
    kova().update_reg(regs_.EFUSE_DAC_CONF_REG, regs_.EFUSE_DAC_CLK_DIV_MASK, clk.dac_clk_div);
    kova().update_reg(regs_.EFUSE_CLK_REG, regs_.EFUSE_CLK_SEL0_MASK, clk.sel0);
    kova().update_reg(regs_.EFUSE_CLK_REG, regs_.EFUSE_CLK_SEL1_MASK, clk.sel1);

    kova().write_reg(regs_.EFUSE_REG_CONF, regs_.EFUSE_CONF_WRITE);
    kova().write_reg(regs_.EFUSE_REG_CMD, regs_.EFUSE_CMD_WRITE);
}

void LumetController::efuse_read() {
    wait_efuse_idle();
    kova().write_reg(regs_.EFUSE_REG_CONF, regs_.EFUSE_CONF_READ);
    kova().write_reg(regs_.EFUSE_REG_CMD, regs_.EFUSE_CMD_READ);
    wait_efuse_idle();
}

void LumetController::wait_efuse_idle() {
    const std::uint32_t cmd_reg = regs_.EFUSE_REG_CMD;
    if (RegisterBatch* batch = register_batch(kova())) {
        batch->queue_wait(
            cmd_reg, 0xFFFFFFFF, 0, 1,
            std::chrono::duration_cast<std::chrono::microseconds>(efuse_burn_timeout()),
            std::string(TIMEOUT_MESSAGE));
        return;
    }
    wait_until_idle(
        clock_, efuse_burn_timeout(), [&] { return kova().read_reg(cmd_reg) == 0; },
        TIMEOUT_MESSAGE);
}

bool LumetController::get_coding_scheme_warnings(bool silent) {
    // Read once here, also for the status print below.
    kova().prefetch_regs({{regs_.EFUSE_REG_DEC_STATUS, 1}});
    const std::uint32_t err =
        kova().read_reg(regs_.EFUSE_REG_DEC_STATUS) & regs_.EFUSE_REG_DEC_STATUS_MASK;
    const bool fail = err != 0;
    // One status for all coded blocks; BLOCK0 is not coded and keeps its state.
    for (int id = 1; id < host_.block_count(); ++id) {
        // The shared status gives no count for a single block, so the count is 0. A clean status
        // also clears a failure recorded earlier.
        host_.set_block_errors(id, 0, fail);
    }
    if (!silent) {
        if (fail) {
            for (int id = 1; id < host_.block_count(); ++id) {
                log::print(block_error_line(id, 0, true, false));
            }
        }
        // A failure prints the raw register even without debug; debug prints it even when there is
        // no error.
        if (host_.debug() || fail) {
            print_status_regs();
        }
    }
    return fail;
}

void LumetController::print_status_regs() {
    log::print("");
    log::print(
        status_register_line("EFUSE_REG_DEC_STATUS", kova().read_reg(regs_.EFUSE_REG_DEC_STATUS)));
}

}  // namespace orvex
