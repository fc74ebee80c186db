#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "efuse/controller/controller_host.h"
#include "efuse/controller/controller_traits.h"
#include "efuse/controller/idle_wait.h"
#include "efuse/model/efuse_controller.h"
#include "efuse/registers/efuse_registers.h"
#include "link/register_batch.h"

namespace orvex {

// One block's decoder report.
struct BlockErrors {
    int num_errors = 0;
    bool fail = false;
};

// The eFuse controller of the Reed-Solomon chips: one program buffer, a program command that
// names the block, a read command that refreshes the read registers, and per-block decoder
// reports. One class for all of them; the register map and the traits hold what differs.
class RsController : public EfuseController {
  public:
    RsController(ControllerHost& host, const EfuseDefineRegisters& regs,
                 const ControllerTraits& traits, ControllerClock clock = steady_controller_clock());

    // The scheme of every block but BLOCK0; never asks the chip.
    int read_coding_scheme() override { return EfuseRegistersBase::CODING_SCHEME_RS; }

    // Timing for the crystal, an empty program buffer and an idle controller.
    void efuse_controller_setup() override;
    // Checks the crystal frequency, then writes the timing fields; nothing is written for a
    // frequency the controller does not support.
    void set_efuse_timing();
    void clear_pgm_registers();
    // Idle means two reads in a row without a command bit.
    void wait_efuse_idle();

    // Programs `block` from the program buffer: waits for idle, gives the program command and
    // waits for it to end.
    void program(int block) override;
    // Zeroes the program buffer.
    void clear_program_buffer() override;
    // program, clear_program_buffer and efuse_read.
    void efuse_program(int block);
    // Refreshes the read registers: the read command, and the wait for it to end (the loss of the
    // chip there is a ReadCommandFailed).
    void efuse_read() override;
    // Whether the read command after a program may be where the chip drops the link on purpose.
    bool reload_may_cut_link();
    void expect_read_rounds(int block_id, int rounds,
                            const std::vector<RegisterRange>& then_read) override;

    // Fills every block's error state from the decoder registers; true when a block failed.
    bool get_coding_scheme_warnings(bool silent = false) override;
    void print_status_regs();
    // Every register the error report may read.
    std::vector<RegisterRange> error_registers() const;
    // The bits of the error registers that are all clear when block `block_id` shows no error.
    std::vector<RegisterCheck> clean_report_checks(int block_id) const;

    void set_clock(ControllerClock clock) { clock_ = std::move(clock); }
    const ControllerTraits& traits() const { return traits_; }

  private:
    KOVALoader& kova() { return host_.kova(); }
    void report_block(int block_id, int num_errors, bool fail, bool silent) const;
    bool read_block0_errors(bool silent);

    // The last error register read in one pass of the error report, and its value.
    struct ErrorRegisterCache {
        std::optional<std::uint32_t> reg;
        std::uint32_t value = 0;
    };
    // Nothing when the block's row has no count or fail bit.
    std::optional<BlockErrors> block_errors_from_table(int block_id, ErrorRegisterCache& cache);
    BlockErrors block_errors_from_split_tables(int block_id);

    ControllerHost& host_;
    const EfuseDefineRegisters& regs_;
    const ControllerTraits& traits_;
    ControllerClock clock_;
    // Reads announced by expect_read_rounds: how many are sent ahead with the next one, the
    // block they check, and what is read after the last.
    int read_rounds_ahead_ = 0;
    int read_rounds_block_ = 0;
    std::vector<RegisterRange> read_rounds_then_read_;
};

}  // namespace orvex
