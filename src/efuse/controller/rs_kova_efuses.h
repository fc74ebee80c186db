#pragma once

#include "efuse/controller/controller_traits.h"
#include "efuse/controller/efuse_set_host.h"
#include "efuse/controller/rs_controller.h"
#include "efuse/model/kova_efuses_base.h"

namespace orvex {

// The eFuse set of a Reed-Solomon chip with its controller operations in place. A chip's set
// derives from it, builds its blocks and fields, and passes its register map and traits.
class RsKovaEfuses : public KovaEfusesBase {
  public:
    RsKovaEfuses(KovaPtr kova, const EfuseDefineRegisters& regs, const ControllerTraits& traits,
                 bool skip_connect = false, bool debug = false, bool do_not_confirm = false);

    bool write_efuses(int block) override { return controller_.write_efuses(block); }
    void efuse_read() override { controller_.efuse_read(); }
    void read_coding_scheme() override { coding_scheme = controller_.read_coding_scheme(); }
    bool get_coding_scheme_warnings(bool silent = false) override {
        return controller_.get_coding_scheme_warnings(silent);
    }
    void print_status_regs() override { controller_.print_status_regs(); }
    void set_efuse_timing() override { controller_.set_efuse_timing(); }
    void clear_pgm_registers() override { controller_.clear_pgm_registers(); }
    void wait_efuse_idle() override { controller_.wait_efuse_idle(); }
    void efuse_program(int block) override { controller_.efuse_program(block); }
    void efuse_controller_setup() override { controller_.efuse_controller_setup(); }

    RsController& controller() { return controller_; }

  protected:
    // The set as its controller and the chip hooks see it.
    ControllerHost& host() { return host_; }

  private:
    EfuseSetHost host_;
    RsController controller_;
};

}  // namespace orvex
