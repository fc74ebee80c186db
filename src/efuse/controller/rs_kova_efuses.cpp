#include "efuse/controller/rs_kova_efuses.h"

#include "efuse/controller/lost_connection.h"

namespace orvex {

RsKovaEfuses::RsKovaEfuses(const ChipDescription& chip, KovaPtr kova,
                           const EfuseDefineRegisters& regs, const ControllerTraits& traits,
                           bool skip_connect, bool debug, bool do_not_confirm)
    : KovaEfusesBase(chip, std::move(kova), skip_connect, debug, do_not_confirm),
      host_(*this),
      controller_(host_, regs, traits) {
    REGS = &regs;
}

void RsKovaEfuses::reload_after_program() {
    read_or_recover_connection(controller_, host_, controller_.traits().recovery);
}

}  // namespace orvex
