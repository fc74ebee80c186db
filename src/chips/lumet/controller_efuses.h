#pragma once

#include "chips/lumet/controller.h"
#include "efuse/controller/efuse_set_host.h"
#include "efuse/model/kova_efuses_base.h"

namespace orvex {

// LUMET's eFuse set with its controller in place; the chip's set derives from it and builds the
// blocks and fields.
class LumetControllerEfuses : public KovaEfusesBase {
  public:
    LumetControllerEfuses(const ChipDescription& chip, KovaPtr kova,
                          const EfuseDefineRegisters& regs, bool skip_connect = false,
                          bool debug = false, bool do_not_confirm = false);

    LumetController& controller() override { return controller_; }

  private:
    EfuseSetHost host_;
    LumetController controller_;
};

}  // namespace orvex
