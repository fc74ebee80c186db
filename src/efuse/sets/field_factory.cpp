#include "efuse/sets/field_factory.h"

namespace orvex {

// Plain fields until the chips' field classes are in place. A plain field cannot compute a
// calculated value, so a calculated field keeps no bits of its own here.
std::unique_ptr<EfuseFieldBase> make_chip_field(KovaEfusesBase& efuses, std::string_view chip_key,
                                                const Field& record) {
    (void)chip_key;
    if (record.is_calculated()) return std::make_unique<EfuseFieldBase>(efuses, record);
    return EfuseFieldBase::create<EfuseFieldBase>(efuses, record);
}

}  // namespace orvex
