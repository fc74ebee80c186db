#pragma once

#include <cstdint>

#include "chips/lumet/registers.h"
#include "efuse/controller/controller_host.h"
#include "efuse/controller/idle_wait.h"
#include "efuse/model/efuse_controller.h"

namespace orvex {

// LUMET's eFuse controller: every block has its own program registers, one write command burns
// whatever they hold, the coding scheme of blocks 1-3 is itself an eFuse, and one decoder status
// register covers all blocks.
class LumetController : public EfuseController {
  public:
    LumetController(ControllerHost& host, const lumet::ClassicRegisters& regs,
                    ControllerClock clock = steady_controller_clock());

    // Refuses a crystal the clock table has no row for. Runs before a block's words are written
    // to the program registers, so a burn that cannot be clocked writes nothing.
    void efuse_controller_setup() override;
    // The scheme burned into BLOCK0 (none or 3/4; the recovery form counts as none).
    int read_coding_scheme() override;
    // Sets the clocks for the crystal and programs the program registers. The command names no
    // block, so `block` is not used.
    void program(int block) override;
    void efuse_read() override;
    // Idle means a command register that reads 0.
    void wait_efuse_idle();
    // Marks blocks 1-3 failed when the decoder status shows any error; true in that case.
    bool get_coding_scheme_warnings(bool silent = false) override;
    void print_status_regs();

    void set_clock(ControllerClock clock) { clock_ = std::move(clock); }

  private:
    KOVALoader& kova() { return host_.kova(); }
    const ClkSettings& clock_settings();

    ControllerHost& host_;
    const lumet::ClassicRegisters& regs_;
    ControllerClock clock_;
};

}  // namespace orvex
