#include "chips/lumet/emulator.h"

#include <chrono>

#include "chips/lumet/description.h"
#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/coding/three_four.h"

namespace orvex::lumet {

EmulateEfuseController::EmulateEfuseController(
    const std::optional<std::filesystem::path>& efuse_file, bool debug, EfuseFileAccess access)
    : EmulateEfuseControllerBase(description(), description().virtual_chip, efuse_file, debug,
                                 access),
      classic(classic_registers()) {}

bool EmulateEfuseController::is_read_command(std::uint32_t addr, std::uint32_t value) const {
    return addr == classic.EFUSE_REG_CMD && value == classic.EFUSE_CMD_READ;
}

std::uint32_t EmulateEfuseController::read_reg(std::uint32_t addr) {
    // With the chip's mask 0x1 and shift 31 this gives 0x80000000, so only the top bit is set.
    if (addr == *REGS.APB_CTL_DATE_ADDR) return *REGS.APB_CTL_DATE_V << *REGS.APB_CTL_DATE_S;
    return EmulateEfuseControllerBase::read_reg(addr);
}

void EmulateEfuseController::handle_writing_event(std::uint32_t addr, std::uint32_t value) {
    // Writing 0 to the command register matches neither command below, so clearing it starts no
    // further operation.
    if (addr != classic.EFUSE_REG_CMD) return;
    if (value == classic.EFUSE_CMD_WRITE) {
        // Programming completes here; the data reaches the read registers with the read command.
        write_reg(classic.EFUSE_REG_CMD, 0);
    } else if (value == classic.EFUSE_CMD_READ) {
        // The copy must come before the program registers are cleared, or the data to burn would
        // be lost. Read protection is checked after the copy, on the new contents, and saving
        // comes last so that the file gets the final state.
        copy_blocks_wr_regs_to_rd_regs();
        clean_blocks_wr_regs();
        check_rd_protection_area();
        write_reg(classic.EFUSE_REG_CMD, 0);
        save_to_file();
    }
}

int EmulateEfuseController::read_raw_coding_scheme() {
    const int scheme = static_cast<int>(read_efuse(classic.EFUSE_CODING_SCHEME_WORD) &
                                        classic.EFUSE_CODING_SCHEME_MASK);
    return scheme == REGS.CODING_SCHEME_NONE_RECOVERY ? REGS.CODING_SCHEME_NONE : scheme;
}

int EmulateEfuseController::get_bitlen_of_block(const BlockDefinition& row, bool wr_regs) {
    // BLOCK0 is settled before the scheme is read, since it is never coded.
    if (row.id == 0) return 32 * row.len;
    const int scheme = read_raw_coding_scheme();
    if (scheme == REGS.CODING_SCHEME_NONE) return 32 * row.len;
    // An eight-word block takes 256 coded bits in its program registers but yields 32 * 8 * 3 / 4
    // = 192 data bits when read.
    if (scheme == REGS.CODING_SCHEME_34) return wr_regs ? 256 : 32 * row.len * 3 / 4;
    throw FatalError("The " + std::to_string(scheme) + " coding scheme is not supported");
}

BlockWords EmulateEfuseController::handle_coding_scheme(const BlockDefinition& row,
                                                        BlockWords bits) {
    if (row.id == 0 || read_raw_coding_scheme() != REGS.CODING_SCHEME_34) return bits;
    // The decoder works on bytes in address order, so the words are converted before it and back
    // after it.
    return address_bytes_to_words(coding::c34_verify_and_strip(words_to_address_bytes(bits)));
}

void EmulateEfuseController::wait_idle() {
    // The steady clock keeps the time limit independent of changes to the system time.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(REGS.EFUSE_BURN_TIMEOUT);
    while (std::chrono::steady_clock::now() < deadline) {
        if (read_reg(classic.EFUSE_REG_CMD) == 0) return;
    }
    throw FatalError("Timed out waiting for eFuse controller command to complete");
}

void EmulateEfuseController::send_burn_cmd() {
    write_reg(classic.EFUSE_REG_CMD, classic.EFUSE_CMD_WRITE);
    // The write must have finished before the configuration is switched to reading.
    wait_idle();
    write_reg(classic.EFUSE_REG_CONF, classic.EFUSE_CONF_READ);
    write_reg(classic.EFUSE_REG_CMD, classic.EFUSE_CMD_READ);
    wait_idle();
}

void EmulateEfuseController::write_raw_coding_scheme(int value) {
    write_efuse(classic.EFUSE_CODING_SCHEME_WORD,
                static_cast<std::uint32_t>(value) & classic.EFUSE_CODING_SCHEME_MASK);
    send_burn_cmd();
    // The check uses the folded scheme, so value must be one that read_raw_coding_scheme can
    // return. The recovery form, for example, reads back as none and ends in the exception.
    const int now = read_raw_coding_scheme();
    if (now != value) {
        throw FatalError("Error during a burning process to set the new coding scheme");
    }
    log::print("Set coding scheme = " + std::to_string(now));
}

}  // namespace orvex::lumet
