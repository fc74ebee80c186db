#include "efuse/controller/rs_controller.h"

#include <algorithm>
#include <bit>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/controller/controller_messages.h"
#include "efuse/controller/required_register.h"
#include "link/register_batch.h"

namespace orvex {
namespace {

// Timing written by the controllers with fixed timing fields.
constexpr std::uint32_t COMMON_DAC_NUM = 0xFF;
constexpr std::uint32_t COMMON_DAC_CLK_DIV = 0x28;
constexpr std::uint32_t COMMON_PWR_ON_NUM = 0x3000;
constexpr std::uint32_t COMMON_PWR_OFF_NUM = 0x190;

// The link waits this long after a read command before the command is answered: the controller
// reloads its registers, and a chip whose burn cut the link (download mode disabled, secure
// download mode on) has then dropped it, so that the loss shows at the read command. In a
// register script that cannot cut the link the loader's idle wait right after the command is
// that time, ended as soon as the reload is done (the controller shows idle only then): the
// script needs no pause of its own.
constexpr int READ_CMD_DELAY_AFTER_US = 1000;

// Number of 32-bit program data registers that clear_pgm_registers zeroes, 32 bytes in all.
constexpr int PGM_DATA_WORDS = 8;

// One masked register update, held back until the whole timing list is known to be complete.
struct FieldWrite {
    std::uint32_t reg;
    std::uint32_t mask;
    std::uint32_t value;
};

}  // namespace

RsController::RsController(ControllerHost& host, const EfuseDefineRegisters& regs,
                           const ControllerTraits& traits, ControllerClock clock)
    : host_(host), regs_(regs), traits_(traits), clock_(std::move(clock)) {}

// Usable only inside member functions, since it names regs_. A missing map entry ends in a
// FatalError that carries the member's name.
#define REG(member) REQUIRED_REG(regs_, member)

void RsController::efuse_controller_setup() {
    set_efuse_timing();
    clear_pgm_registers();
    wait_efuse_idle();
}

void RsController::set_efuse_timing() {
    // With no crystal to check and no timing to write, the crystal frequency is not even read.
    if (traits_.accepted_xtal_mhz.empty() && traits_.timing == TimingSetup::none) {
        return;
    }
    const int xtal = kova().get_crystal_freq();
    const auto& accepted = traits_.accepted_xtal_mhz;
    // An empty list accepts any crystal here, but the tables used below can still refuse it.
    if (!accepted.empty() && std::find(accepted.begin(), accepted.end(), xtal) == accepted.end()) {
        throw FatalError(with_frequency(traits_.xtal_message, xtal));
    }

    // Every value is looked up before the first write, so a missing row writes nothing.
    std::vector<FieldWrite> writes;
    switch (traits_.timing) {
        case TimingSetup::none:
            break;
        case TimingSetup::common: {
            writes = {
                {REG(EFUSE_DAC_CONF_REG), REG(EFUSE_DAC_NUM_M), COMMON_DAC_NUM},
                {REG(EFUSE_DAC_CONF_REG), REG(EFUSE_DAC_CLK_DIV_M), COMMON_DAC_CLK_DIV},
                {REG(EFUSE_WR_TIM_CONF1_REG), REG(EFUSE_PWR_ON_NUM_M), COMMON_PWR_ON_NUM},
                {REG(EFUSE_WR_TIM_CONF2_REG), REG(EFUSE_PWR_OFF_NUM_M), COMMON_PWR_OFF_NUM},
            };
            // This table is searched separately from the accepted list, so a crystal can pass the
            // first check and still fail here for want of a row.
            if (!traits_.tpgm_inactive.empty()) {
                const auto& table = traits_.tpgm_inactive;
                const auto row = std::find_if(table.begin(), table.end(), [&](const XtalValue& v) {
                    return v.xtal_mhz == xtal;
                });
                if (row == table.end()) {
                    throw FatalError(with_frequency(traits_.xtal_message, xtal));
                }
                writes.push_back(
                    {REG(EFUSE_WR_TIM_CONF0_REG), REG(EFUSE_TPGM_INACTIVE_M), row->value});
            }
            break;
        }
        case TimingSetup::per_crystal_tables: {
            const auto programming = regs_.EFUSE_PROGRAMMING_TIMING_PARAMETERS.find(xtal);
            const auto vddq = regs_.VDDQ_TIMING_PARAMETERS.find(xtal);
            const auto reading = regs_.EFUSE_READING_PARAMETERS.find(xtal);
            // All three tables need a row for this crystal; a single missing one refuses the burn
            // setup.
            if (programming == regs_.EFUSE_PROGRAMMING_TIMING_PARAMETERS.end() ||
                vddq == regs_.VDDQ_TIMING_PARAMETERS.end() ||
                reading == regs_.EFUSE_READING_PARAMETERS.end()) {
                throw FatalError(with_frequency(traits_.xtal_message, xtal));
            }
            const ProgrammingTiming& p = programming->second;
            const VddqTiming& v = vddq->second;
            const ReadingTiming& r = reading->second;
            writes = {
                {REG(EFUSE_WR_TIM_CONF1_REG), REG(EFUSE_TSUP_A_M), p.TSUP_A},
                {REG(EFUSE_WR_TIM_CONF0_REG), REG(EFUSE_TPGM_M), p.TPGM},
                {REG(EFUSE_WR_TIM_CONF0_REG), REG(EFUSE_THP_A_M), p.THP_A},
                {REG(EFUSE_WR_TIM_CONF0_REG), REG(EFUSE_TPGM_INACTIVE_M), p.TPGM_INACTIVE},
                {REG(EFUSE_DAC_CONF_REG), REG(EFUSE_DAC_CLK_DIV_M), v.DAC_CLK_DIV},
                {REG(EFUSE_WR_TIM_CONF1_REG), REG(EFUSE_PWR_ON_NUM_M), v.PWR_ON_NUM},
                {REG(EFUSE_WR_TIM_CONF2_REG), REG(EFUSE_PWR_OFF_NUM_M), v.PWR_OFF_NUM},
                {REG(EFUSE_RD_TIM_CONF_REG), REG(EFUSE_TRD_M), r.TRD},
                {REG(EFUSE_RD_TIM_CONF_REG), REG(EFUSE_THR_A_M), r.THR_A},
            };
            break;
        }
    }
    // Several entries target the same register with different masks, for example three for
    // EFUSE_WR_TIM_CONF0_REG in the per-crystal case, so each is written as a masked update.
    for (const FieldWrite& w : writes) {
        kova().update_reg(w.reg, w.mask, w.value);
    }
}

// Zeroes the program data registers so that no earlier data remains for a later program command.
// It waits first, so the registers are not changed under a running command.
void RsController::clear_pgm_registers() {
    wait_efuse_idle();
    const std::uint32_t data0 = REG(EFUSE_PGM_DATA0_REG);
    for (int i = 0; i < PGM_DATA_WORDS; ++i) {
        // The registers are 4 bytes apart: i = 7 writes to data0 + 28.
        kova().write_reg(data0 + 4 * static_cast<std::uint32_t>(i), 0);
    }
}

void RsController::wait_efuse_idle() {
    const std::uint32_t cmd_reg = REG(EFUSE_CMD_REG);
    const std::uint32_t cmd_bits = REG(EFUSE_PGM_CMD) | REG(EFUSE_READ_CMD);
    // A command can be picked up just after a clear read, so idle needs two clear reads in a row.
    if (RegisterBatch* batch = register_batch(kova())) {
        batch->queue_wait(
            cmd_reg, cmd_bits, 0, 2,
            std::chrono::duration_cast<std::chrono::microseconds>(efuse_burn_timeout()),
            std::string(traits_.timeout_message));
        return;
    }
    wait_until_idle(
        clock_, efuse_burn_timeout(),
        [&] {
            return (kova().read_reg(cmd_reg) & cmd_bits) == 0 &&
                   (kova().read_reg(cmd_reg) & cmd_bits) == 0;
        },
        traits_.timeout_message);
}

void RsController::program(int block) {
    wait_efuse_idle();
    kova().write_reg(REG(EFUSE_CONF_REG), REG(EFUSE_WRITE_OP_CODE));
    kova().write_reg(REG(EFUSE_CMD_REG),
                     REG(EFUSE_PGM_CMD) | (static_cast<std::uint32_t>(block) << 2));
    wait_efuse_idle();
}

void RsController::clear_program_buffer() {
    clear_pgm_registers();
}

void RsController::efuse_program(int block) {
    program(block);
    clear_program_buffer();
    efuse_read();
}

// A burn that disables download mode or switches secure download mode on may make the chip drop
// the link at the read command that follows its program, on purpose; the recovery must tell that
// from a loss earlier.
bool RsController::reload_may_cut_link() {
    return traits_.recovery != nullptr &&
           (host_.field_burn_state("DIS_DOWNLOAD_MODE").pending ||
            host_.field_burn_state("ENABLE_SECURITY_DOWNLOAD").pending);
}

void RsController::efuse_read() {
    RegisterBatch* batch = register_batch(kova());
    // What was gathered before (a program, say) goes in the same request, unless the read
    // command may be where the chip drops the link: then it goes first, so that a chip lost
    // there is no loss at the read command.
    const bool apart = batch != nullptr && reload_may_cut_link();
    if (apart) batch->flush();
    if (batch != nullptr && !apart) batch->begin_round();
    wait_efuse_idle();
    kova().write_reg(REG(EFUSE_CONF_REG), REG(EFUSE_READ_OP_CODE));
    try {
        kova().write_reg(REG(EFUSE_CMD_REG), REG(EFUSE_READ_CMD), 0xFFFFFFFF, 0,
                         batch != nullptr && !apart ? 0 : READ_CMD_DELAY_AFTER_US);
        wait_efuse_idle();
        // The error report that follows every read comes back with the read command, and the
        // announced rounds after it with it, up to the first report that is not clean, then
        // what is read after the last.
        if (batch != nullptr) {
            const int rounds = std::exchange(read_rounds_ahead_, 0);
            if (rounds > 1) {
                batch->send_rounds_ahead(rounds - 1, clean_report_checks(read_rounds_block_),
                                         std::move(read_rounds_then_read_));
            }
            batch->flush(error_registers());
        }
    } catch (const FatalError& error) {
        // Sent with what was gathered before, a loss cannot be placed at the read command.
        if (batch != nullptr && !apart) throw;
        throw ReadCommandFailed(std::current_exception(), error.what());
    }
}

void RsController::report_block(int block_id, int num_errors, bool fail, bool silent) const {
    // Corrected errors are logged too: a count of 2 with fail false still produces a line.
    if (!silent && (fail || num_errors != 0)) {
        log::print(block_error_line(block_id, num_errors, fail, traits_.error_line_period));
    }
}

// BLOCK0 is repeat-coded: error word i flags the disagreeing bits of BLOCK0's word i + 1.
bool RsController::read_block0_errors(bool silent) {
    // Word 0 has no error register and stays 0, so the registers' values start at index 1. Error
    // words 0x5 and 0x1 give the list 0, 5, 1 and a count of 2 + 1 = 3.
    std::vector<std::uint32_t> words(1, 0);
    int num_errors = 0;
    for (int i = 0; i < regs_.EFUSE_RD_REPEAT_ERR_COUNT; ++i) {
        const std::uint32_t word = kova().read_reg(regs_.repeat_err_reg(i));
        words.push_back(word);
        num_errors += std::popcount(word);
    }
    // BLOCK0 has no separate fail bit here, so a single flagged bit counts as a failure.
    const bool fail = num_errors != 0;
    host_.set_block0_error_words(words);
    host_.set_block_errors(0, num_errors, fail);
    report_block(0, num_errors, fail, silent);
    return fail;
}

// Handles maps that keep the count and the fail bit in one register. An empty result means the map
// describes no error bits for this block, and the caller then leaves the block's state alone.
std::optional<BlockErrors> RsController::block_errors_from_table(int block_id,
                                                                 ErrorRegisterCache& cache) {
    const auto index = static_cast<std::size_t>(block_id);
    if (index >= regs_.BLOCK_ERRORS.size()) {
        return std::nullopt;
    }
    const BlockErrorRow& row = regs_.BLOCK_ERRORS[index];
    if (!row.err_num_mask || !row.err_num_shift || !row.fail_bit) {
        return std::nullopt;
    }
    // Neighbouring blocks share error registers: read each one once per pass.
    if (cache.reg != row.reg) {
        cache.value = kova().read_reg(row.reg);
        cache.reg = row.reg;
    }
    // The value is shifted before it is masked, so the mask applies to the low bits. With shift 0,
    // mask 7 and fail bit 3, a value of 0xA gives 2 errors and a failure.
    return BlockErrors{
        .num_errors = static_cast<int>((cache.value >> *row.err_num_shift) & *row.err_num_mask),
        .fail = ((cache.value >> *row.fail_bit) & 1U) != 0,
    };
}

// Handles maps that keep fail bits and error counts in separate tables. Unlike
// block_errors_from_table it returns a result for each block; a missing row leaves that half at
// its initial value.
BlockErrors RsController::block_errors_from_split_tables(int block_id) {
    const auto index = static_cast<std::size_t>(block_id);
    BlockErrors errors;
    if (index < regs_.BLOCK_FAIL_BIT.size()) {
        const BlockFailBitRow& row = regs_.BLOCK_FAIL_BIT[index];
        // The fail bit's presence is tested first, so a row without one causes no register read.
        errors.fail = row.fail_bit && ((kova().read_reg(row.reg) >> *row.fail_bit) & 1U) != 0;
    }
    if (index < regs_.BLOCK_NUM_ERRORS.size()) {
        const BlockNumErrorsRow& row = regs_.BLOCK_NUM_ERRORS[index];
        if (row.err_num_mask && row.err_num_shift) {
            errors.num_errors = static_cast<int>((kova().read_reg(row.reg) >> *row.err_num_shift) &
                                                 *row.err_num_mask);
        }
    }
    return errors;
}

// Refreshes the error state of the blocks in the set and returns whether one of them failed. With
// silent set, the state is still stored but nothing is logged.
bool RsController::get_coding_scheme_warnings(bool silent) {
    if (host_.block_count() == 0) {
        return false;
    }
    // Must come before the first error read to be of use, and its list has to follow the
    // conditions under which the readers below touch a register.
    kova().prefetch_regs(error_registers());
    bool any_fail = read_block0_errors(silent);
    // One non-empty fail bit table selects the split layout for all blocks after BLOCK0.
    const bool split_tables = !regs_.BLOCK_FAIL_BIT.empty();
    // Lives for one pass only, so the next call reads the registers afresh.
    ErrorRegisterCache cache;
    for (int id = 1; id < host_.block_count(); ++id) {
        const std::optional<BlockErrors> errors =
            split_tables ? block_errors_from_split_tables(id) : block_errors_from_table(id, cache);
        if (!errors) {
            continue;  // the controller reports nothing for this block
        }
        host_.set_block_errors(id, errors->num_errors, errors->fail);
        report_block(id, errors->num_errors, errors->fail, silent);
        // Only the fail flag counts: a block with errors but no failure is logged without changing
        // the result.
        any_fail = any_fail || errors->fail;
    }
    if (!silent && (host_.debug() || any_fail)) {
        print_status_regs();
    }
    return any_fail;
}

std::vector<RegisterRange> RsController::error_registers() const {
    std::vector<RegisterRange> ranges;
    if (regs_.EFUSE_RD_REPEAT_ERR_COUNT > 0) {
        // The repeat error registers are requested as one range, which relies on them being
        // consecutive.
        ranges.push_back(
            {regs_.repeat_err_reg(0), static_cast<std::uint32_t>(regs_.EFUSE_RD_REPEAT_ERR_COUNT)});
    }
    // Only the rows the report reads: a row without its bits names no register to read.
    for (const BlockErrorRow& row : regs_.BLOCK_ERRORS) {
        // Same condition as in block_errors_from_table; keep the two in step. Shared registers are
        // listed once per row.
        if (row.err_num_mask && row.err_num_shift && row.fail_bit) ranges.push_back({row.reg, 1});
    }
    for (const BlockFailBitRow& row : regs_.BLOCK_FAIL_BIT) {
        if (row.fail_bit) ranges.push_back({row.reg, 1});
    }
    for (const BlockNumErrorsRow& row : regs_.BLOCK_NUM_ERRORS) {
        if (row.err_num_mask && row.err_num_shift) ranges.push_back({row.reg, 1});
    }
    // These are read only by print_status_regs, but are requested even on a silent pass.
    for (const NamedRegister& named : regs_.rs_error_registers()) {
        ranges.push_back({named.addr, 1});
    }
    return ranges;
}

void RsController::expect_read_rounds(int block_id, int rounds,
                                      const std::vector<RegisterRange>& then_read) {
    read_rounds_block_ = block_id;
    read_rounds_ahead_ = rounds;
    read_rounds_then_read_ = then_read;
}

// The bits get_coding_scheme_warnings judges the block by.
std::vector<RegisterCheck> RsController::clean_report_checks(int block_id) const {
    std::map<std::uint32_t, std::uint32_t> bits;
    const auto index = static_cast<std::size_t>(block_id);
    auto count_bits = [](std::optional<std::uint32_t> mask, std::optional<int> shift) {
        return mask && shift ? *mask << *shift : 0U;
    };
    auto fail = [](std::optional<int> bit) { return bit ? 1U << *bit : 0U; };
    if (block_id == 0) {
        for (int i = 0; i < regs_.EFUSE_RD_REPEAT_ERR_COUNT; ++i) {
            bits[regs_.repeat_err_reg(i)] = ~0U;
        }
    } else if (!regs_.BLOCK_FAIL_BIT.empty()) {
        if (index < regs_.BLOCK_FAIL_BIT.size()) {
            const BlockFailBitRow& row = regs_.BLOCK_FAIL_BIT[index];
            bits[row.reg] |= fail(row.fail_bit);
        }
        if (index < regs_.BLOCK_NUM_ERRORS.size()) {
            const BlockNumErrorsRow& row = regs_.BLOCK_NUM_ERRORS[index];
            bits[row.reg] |= count_bits(row.err_num_mask, row.err_num_shift);
        }
    } else if (index < regs_.BLOCK_ERRORS.size()) {
        const BlockErrorRow& row = regs_.BLOCK_ERRORS[index];
        if (row.err_num_mask && row.err_num_shift && row.fail_bit) {
            bits[row.reg] |= count_bits(row.err_num_mask, row.err_num_shift) | fail(row.fail_bit);
        }
    }
    std::vector<RegisterCheck> checks;
    for (const auto& [reg, mask] : bits) {
        if (mask != 0) checks.push_back({reg, mask, 0});
    }
    return checks;
}

// Logs BLOCK0's flags as last stored in the set, so read_block0_errors has to run first; the named
// registers are read again from the link.
void RsController::print_status_regs() {
    log::print("");
    host_.print_block0_error_bits();
    for (const NamedRegister& named : regs_.rs_error_registers()) {
        log::print(status_register_line(named.name, kova().read_reg(named.addr)));
    }
}

#undef REG

}  // namespace orvex
