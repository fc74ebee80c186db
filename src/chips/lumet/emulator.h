#pragma once

#include <filesystem>
#include <optional>

#include "chips/lumet/registers.h"
#include "efuse/emulator/emulate_efuse_controller_base.h"

namespace orvex::lumet {

// The virtual classic controller: each block has its own program registers, a write command
// followed by a read command moves them into the read registers, and blocks 1 to 3 may be
// 3/4-coded according to the coding-scheme bits of BLOCK0.
class EmulateEfuseController : public EmulateEfuseControllerBase {
  public:
    explicit EmulateEfuseController(const std::optional<std::filesystem::path>& efuse_file = {},
                                    bool debug = false,
                                    EfuseFileAccess access = EfuseFileAccess::write);

    bool is_read_command(std::uint32_t addr, std::uint32_t value) const override;
    // The chip-date register of the system registers answers with the third revision bit set.
    std::uint32_t read_reg(std::uint32_t addr) override;

    // The coding scheme of blocks 1 to 3 (3, the recovery form of "none", reads as 0).
    int read_raw_coding_scheme();
    // Burns the coding scheme of a virtual chip; for preparing virtual chips in tests.
    void write_raw_coding_scheme(int value);
    // Write command, then read command, each waited for.
    void send_burn_cmd();

    // The controller's own registers.
    const ClassicRegisters& classic;

  protected:
    void handle_writing_event(std::uint32_t addr, std::uint32_t value) override;
    BlockWords handle_coding_scheme(const BlockDefinition& row, BlockWords bits) override;
    int get_bitlen_of_block(const BlockDefinition& row, bool wr_regs) override;

  private:
    void wait_idle();
};

}  // namespace orvex::lumet
