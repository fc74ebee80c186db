#pragma once

#include "efuse/controller/controller_traits.h"
#include "efuse/controller/efuse_set_host.h"
#include "efuse/controller/rs_controller.h"
#include "efuse/model/kova_efuses_base.h"

namespace orvex {

// The eFuse set of a Reed-Solomon chip with its controller in place. A chip's set derives from it,
// builds its blocks and fields, and passes its register map and traits.
class RsKovaEfuses : public KovaEfusesBase {
  public:
    RsKovaEfuses(const ChipDescription& chip, KovaPtr kova, const EfuseDefineRegisters& regs,
                 const ControllerTraits& traits, bool skip_connect = false, bool debug = false,
                 bool do_not_confirm = false);

    RsController& controller() override { return controller_; }
    // A chip lost at the read command is connected again; a burn that cut the link itself ends
    // the run successfully.
    void reload_after_program() override;

  protected:
    // The set as its controller and the chip hooks see it.
    ControllerHost& host() { return host_; }

  private:
    EfuseSetHost host_;
    RsController controller_;
};

}  // namespace orvex
