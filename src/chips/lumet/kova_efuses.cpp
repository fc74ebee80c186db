#include "chips/lumet/kova_efuses.h"

#include "chips/lumet/description.h"
#include "core/fatal_error.h"
#include "efuse/definitions/efuse_define_fields.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/registers/efuse_registers.h"

namespace orvex::lumet {

KovaEfuses::KovaEfuses(KovaPtr kova_, bool skip_connect_, bool debug_, bool do_not_confirm_,
                       const std::optional<CustomTable>& custom_table)
    : LumetControllerEfuses(description(), std::move(kova_), description().regs, skip_connect_,
                            debug_, do_not_confirm_),
      assembler_(*this, description()) {
    if (!kova) throw FatalError("No chip link to build the eFuse set on");
    assembler_.load(custom_table);
    // The first block reads the coding scheme (none with skip_connect); BLOCK0 is never coded.
    assembler_.build_blocks(BlockCoding::Classic);
    if (!skip_connect) controller().get_coding_scheme_warnings();

    assembler_.append_fields(Fields->EFUSES);
    if (skip_connect) {
        assembler_.append_fields(Fields->KEYBLOCKS_256);
        assembler_.append_fields(Fields->CUSTOM_MAC);
        assembler_.append_fields(Fields->ADC_CALIBRATION);
        return;
    }
    // Any scheme but these two was refused while the blocks were built.
    assembler_.append_fields(coding_scheme == EfuseRegistersBase::CODING_SCHEME_34
                                 ? Fields->KEYBLOCKS_192
                                 : Fields->KEYBLOCKS_256);
    if (value_integer(lookup("MAC_VERSION").get()) == BigInt(1)) {
        assembler_.append_fields(Fields->CUSTOM_MAC);
    }
    if (assembler_.is_set("BLK3_PART_RESERVE")) assembler_.append_fields(Fields->ADC_CALIBRATION);
    assembler_.append_fields(Fields->CALC);
}

EfuseFieldBase& KovaEfuses::lookup(const std::string& name) {
    return assembler_.lookup_or_add(name, {&Fields->CUSTOM_MAC, &Fields->ADC_CALIBRATION});
}

std::vector<std::string> KovaEfuses::postponed_block0_fields() const {
    // WR_DIS and RD_DIS are protection bits; burned too early, they could lock fields still
    // waiting to be written or checked.
    return {"WR_DIS", "RD_DIS", "UART_DOWNLOAD_DIS", "ABS_DONE_1", "FLASH_CRYPT_CNT"};
}

std::string KovaEfuses::summary() {
    if (!assembler_.is_set("XPD_SDIO_FORCE")) {
        return "Flash voltage (VDD_SDIO) determined by GPIO12 on reset (High for 1.8V, Low/NC for "
               "3.3V)";
    }
    // The three bits are tested in turn, and each matters only when the one before is set. FORCE =
    // 1 and REG = 0 means the regulator is off whatever TIEH says; with both set, TIEH = 0 gives
    // 1.8V and TIEH = 1 gives 3.3V.
    if (!assembler_.is_set("XPD_SDIO_REG")) {
        return "Flash voltage (VDD_SDIO) internal regulator disabled by efuse.";
    }
    if (!assembler_.is_set("XPD_SDIO_TIEH"))
        return "Flash voltage (VDD_SDIO) set to 1.8V by efuse.";
    return "Flash voltage (VDD_SDIO) set to 3.3V by efuse.";
}

}  // namespace orvex::lumet
