/*
 * Finds the traits for a chip key and has EfuseField::convert build the field from the record with
 * them.
 */
#include "efuse/sets/field_factory.h"

#include "efuse/fields/chip_field_traits.h"
#include "efuse/fields/efuse_field.h"

namespace orvex {

std::unique_ptr<EfuseFieldBase> make_chip_field(KovaEfusesBase& efuses, std::string_view chip_key,
                                                const Field& record) {
    return EfuseField::convert(efuses, record, field_traits(chip_key));
}

}  // namespace orvex
