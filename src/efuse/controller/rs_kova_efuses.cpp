#include "efuse/controller/rs_kova_efuses.h"

namespace orvex {

RsKovaEfuses::RsKovaEfuses(const ChipDescription& chip, KovaPtr kova,
                           const EfuseDefineRegisters& regs, const ControllerTraits& traits,
                           bool skip_connect, bool debug, bool do_not_confirm)
    : KovaEfusesBase(chip, std::move(kova), skip_connect, debug, do_not_confirm),
      host_(*this),
      controller_(host_, regs, traits) {
    REGS = &regs;
}

}  // namespace orvex
