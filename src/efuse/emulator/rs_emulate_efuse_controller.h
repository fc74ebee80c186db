#pragma once

#include "efuse/emulator/emulate_efuse_controller_base.h"

namespace orvex {

// The virtual controller shared by the Reed-Solomon chips: one program buffer for all blocks, a
// program command that names the block, Reed-Solomon check words verified on programming.
class RsEmulateEfuseController : public EmulateEfuseControllerBase {
  public:
    // A file saved in the middle of a command does not leave the controller busy: the command
    // register is cleared once the image is loaded.
    RsEmulateEfuseController(const ChipDescription& tables, const EmulatedChipIdentity& identity,
                             const std::optional<std::filesystem::path>& efuse_file, bool debug,
                             EfuseFileAccess access = EfuseFileAccess::write);

    bool is_read_command(std::uint32_t addr, std::uint32_t value) const override;

  protected:
    // A program command (bit 1 set) copies the named block (bits 2-5) into the read registers,
    // clears the program buffer and applies read protection; a read command (exactly 1) saves
    // the image. Either leaves the command register idle.
    void handle_writing_event(std::uint32_t addr, std::uint32_t value) override;
    // Blocks other than BLOCK0 must carry the check words of their 32 data bytes; the result is
    // the block's own words.
    BlockWords handle_coding_scheme(const BlockDefinition& row, BlockWords bits) override;
    // Program area: the eight data words for BLOCK0 (or BLOCK0's length if it is longer, reaching
    // into the check registers), eight data and three check words for every other block.
    int get_bitlen_of_block(const BlockDefinition& row, bool wr_regs) override;
    // A key block with one read-disable bit per half blanks only the protected halves.
    void set_read_disable_bits(BlockWords& bits, std::uint64_t rd_dis,
                               const BlockDefinition& row) override;

  private:
    std::uint32_t cmd_reg() const;
};

}  // namespace orvex
