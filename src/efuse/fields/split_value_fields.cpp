#include "efuse/fields/split_value_fields.h"

#include "core/fatal_error.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/registers/efuse_registers.h"

namespace orvex {

EfuseSplitValueField::EfuseSplitValueField(KovaEfusesBase& parent, const Field& record,
                                           const FieldTraits& chip_traits, const SplitValue& split)
    : EfuseField(parent, record, chip_traits), split_(split) {}

const FieldPart& EfuseSplitValueField::checked(const FieldPart& part) {
    // The value only adds up when every part has the width the chip's table gives it.
    const EfuseFieldBase& field = parent->lookup(std::string(part.name));
    if (field.bit_len != part.bits) {
        throw FatalError("eFuse " + field.name + " must be " + std::to_string(part.bits) +
                         " bits wide to make up " + name + ", the definition gives " +
                         std::to_string(field.bit_len));
    }
    return part;
}

EfuseValue EfuseSplitValueField::get(bool from_read) {
    std::uint64_t value = 0;
    for (const FieldPart& part : split_.parts) {
        value |= checked(part).place(field_value(part.name, from_read));
    }
    return BigInt::from_uint64(value);
}

void EfuseSplitValueField::save(const EfuseValue& new_value) {
    if (!split_.refusal.empty() || split_.parts.empty()) {
        throw FatalError(with_name(split_.refusal.empty() ? "Burning {name} is not supported."
                                                          : split_.refusal));
    }
    // A value wider than the field is refused here rather than cut into the parts.
    const std::uint64_t value = convert_to_bitstring(new_value).to_uint64();
    for (const FieldPart& part : split_.parts) save_part(checked(part).name, part.split(value));
}

EfuseValue EfuseWafer::get(bool from_read) {
    if (!traits.wafer_from_revision_bits) return EfuseSplitValueField::get(from_read);
    const bool rev1 = field_value("CHIP_VER_REV1", from_read) != 0;
    const bool rev2 = field_value("CHIP_VER_REV2", from_read) != 0;
    // The third bit is not an eFuse: it is read from the chip each time.
    const EfuseDefineRegisters* regs = parent->REGS;
    if (regs == nullptr || !regs->APB_CTL_DATE_ADDR || !regs->APB_CTL_DATE_S) {
        throw FatalError("The register map of " + std::string(traits.chip) +
                         " has no APB date register for " + name);
    }
    const std::uint32_t date = parent->read_reg(*regs->APB_CTL_DATE_ADDR);
    const bool apb = ((date >> *regs->APB_CTL_DATE_S) & regs->APB_CTL_DATE_V.value_or(1)) != 0;
    return BigInt::from_uint64(classic_wafer_major(rev1, rev2, apb));
}

}  // namespace orvex
