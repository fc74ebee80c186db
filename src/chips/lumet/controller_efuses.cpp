#include "chips/lumet/controller_efuses.h"

namespace orvex {

LumetControllerEfuses::LumetControllerEfuses(const ChipDescription& chip, KovaPtr kova,
                                             const EfuseDefineRegisters& regs, bool skip_connect,
                                             bool debug, bool do_not_confirm)
    : KovaEfusesBase(chip, std::move(kova), skip_connect, debug, do_not_confirm),
      host_(*this),
      controller_(host_, lumet::classic_registers()) {
    REGS = &regs;
}

}  // namespace orvex
