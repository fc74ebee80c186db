#pragma once

#include "chips/lumet/controller.h"
#include "efuse/controller/efuse_set_host.h"
#include "efuse/model/kova_efuses_base.h"

namespace orvex {

// LUMET's eFuse set with its controller operations in place; the chip's set derives from it and
// builds the blocks and fields. The clocks are set by write_efuses; the set-up before a block's
// words are written only makes sure the crystal is one the clocks can be set for.
class LumetControllerEfuses : public KovaEfusesBase {
  public:
    LumetControllerEfuses(KovaPtr kova, const EfuseDefineRegisters& regs, bool skip_connect = false,
                          bool debug = false, bool do_not_confirm = false);

    bool write_efuses(int block) override { return controller_.write_efuses(block); }
    void efuse_read() override { controller_.efuse_read(); }
    void read_coding_scheme() override { coding_scheme = controller_.read_coding_scheme(); }
    bool get_coding_scheme_warnings(bool silent = false) override {
        return controller_.get_coding_scheme_warnings(silent);
    }
    void print_status_regs() override { controller_.print_status_regs(); }
    void wait_efuse_idle() override { controller_.wait_efuse_idle(); }
    void efuse_controller_setup() override { controller_.efuse_controller_setup(); }

    LumetController& controller() { return controller_; }

  private:
    EfuseSetHost host_;
    LumetController controller_;
};

}  // namespace orvex
