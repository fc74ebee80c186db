/*
 * Resolves error-register addresses from one chip's register map, where an optional address that
 * is unset means the chip lacks that register.
 */
#include "efuse/registers/efuse_registers.h"

#include "core/fatal_error.h"

namespace orvex {

std::uint32_t EfuseDefineRegisters::repeat_err_reg(int i) const {
    // A count of 0 rejects every index, so the addresses below are not consulted on such a chip.
    if (i < 0 || i >= EFUSE_RD_REPEAT_ERR_COUNT)
        throw FatalError("No repeat-error register " + std::to_string(i) + " on this chip");
    if (EFUSE_RD_REPEAT_ERR_REG) return *EFUSE_RD_REPEAT_ERR_REG;
    // Words are 4 bytes apart, so index 2 is the base plus 8. An unset base makes value() throw.
    return EFUSE_RD_REPEAT_ERR0_REG.value() + 4 * static_cast<std::uint32_t>(i);
}

std::vector<NamedRegister> EfuseDefineRegisters::rs_error_registers() const {
    // Absent registers are skipped, so the result may be empty; the order is fixed.
    std::vector<NamedRegister> regs;
    if (EFUSE_RD_RS_ERR_REG) regs.push_back({"EFUSE_RD_RS_ERR_REG", *EFUSE_RD_RS_ERR_REG});
    if (EFUSE_RD_RS_ERR0_REG) regs.push_back({"EFUSE_RD_RS_ERR0_REG", *EFUSE_RD_RS_ERR0_REG});
    if (EFUSE_RD_RS_ERR1_REG) regs.push_back({"EFUSE_RD_RS_ERR1_REG", *EFUSE_RD_RS_ERR1_REG});
    return regs;
}

}  // namespace orvex
