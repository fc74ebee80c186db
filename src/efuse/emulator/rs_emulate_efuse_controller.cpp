#include "efuse/emulator/rs_emulate_efuse_controller.h"

#include <algorithm>

#include "core/fatal_error.h"
#include "efuse/coding/reed_solomon.h"

namespace orvex {

namespace {

constexpr int PGM_DATA_WORDS = 8;
constexpr int CODEWORD_WORDS = 11;  // eight data words and three check words

}  // namespace

RsEmulateEfuseController::RsEmulateEfuseController(
    const ChipDescription& tables, const EmulatedChipIdentity& identity,
    const std::optional<std::filesystem::path>& efuse_file, bool debug, EfuseFileAccess access)
    : EmulateEfuseControllerBase(tables, identity, efuse_file, debug, access) {
    write_reg(cmd_reg(), 0);
}

std::uint32_t RsEmulateEfuseController::cmd_reg() const {
    if (!REGS.EFUSE_CMD_REG) throw FatalError(CHIP_NAME() + " has no eFuse command register");
    return *REGS.EFUSE_CMD_REG;
}

bool RsEmulateEfuseController::is_read_command(std::uint32_t addr, std::uint32_t value) const {
    return REGS.EFUSE_CMD_REG && REGS.EFUSE_READ_CMD && *REGS.EFUSE_CMD_REG == addr &&
           *REGS.EFUSE_READ_CMD == value;
}

void RsEmulateEfuseController::handle_writing_event(std::uint32_t addr, std::uint32_t value) {
    if (addr != cmd_reg()) return;
    const std::uint32_t pgm_cmd = REGS.EFUSE_PGM_CMD.value_or(2);
    const std::uint32_t read_cmd = REGS.EFUSE_READ_CMD.value_or(1);
    if (value & pgm_cmd) {
        // Example: 0x12 has bit 1 set, so it programs, and (0x12 >> 2) & 0xF names block 4.
        const int block = static_cast<int>((value >> 2) & 0xF);
        // The order matters: the copy needs the program registers still filled, and protection
        // runs last so that read-disable bits burned by this very command take effect at once.
        copy_blocks_wr_regs_to_rd_regs(block);
        clean_blocks_wr_regs();
        check_rd_protection_area();
        write_reg(cmd_reg(), 0);
    } else if (value == read_cmd) {
        // Cleared before saving, so the file holds an idle command register.
        write_reg(cmd_reg(), 0);
        save_to_file();
    }
}

int RsEmulateEfuseController::get_bitlen_of_block(const BlockDefinition& row, bool wr_regs) {
    if (!wr_regs) return 32 * row.len;
    if (row.id == 0) return 32 * std::max(PGM_DATA_WORDS, row.len);
    return 32 * CODEWORD_WORDS;
}

BlockWords RsEmulateEfuseController::handle_coding_scheme(const BlockDefinition& row,
                                                          BlockWords bits) {
    // BLOCK0 carries no check words. For the others 11 words (44 bytes) shrink to 8, and a 6-word
    // block then drops the last two.
    if (row.id != 0) {
        bits = address_bytes_to_words(coding::rs_verify_and_strip(words_to_address_bytes(bits)));
    }
    if (bits.size() > static_cast<std::size_t>(row.len))
        bits.resize(static_cast<std::size_t>(row.len));
    return bits;
}

void RsEmulateEfuseController::set_read_disable_bits(BlockWords& bits, std::uint64_t rd_dis,
                                                     const BlockDefinition& row) {
    const std::vector<int>& parts = row.read_disable_bit.bits();
    if (!row.read_disable_bit.is_list() || parts.size() != 2) {
        EmulateEfuseControllerBase::set_read_disable_bits(bits, rd_dis, row);
        return;
    }
    // An 8-word key has halves of 4: the first listed bit blanks words 0-3, the second words 4-7.
    const int half = static_cast<int>(bits.size() / 2);
    for (int part = 0; part < 2; ++part) {
        if (rd_dis &
            get_read_disable_mask(ReadDisableBits(parts[static_cast<std::size_t>(part)]))) {
            std::fill_n(bits.begin() + part * half, half, 0);
        }
    }
}

}  // namespace orvex
