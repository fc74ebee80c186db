#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "efuse/definitions/field.h"
#include "efuse/fields/field_traits.h"
#include "efuse/model/efuse_field_base.h"

namespace orvex {

// A plain field of a chip, and the base of the chip's special field classes, which find the
// chip's differences in `traits`.
class EfuseField : public EfuseFieldBase {
  public:
    EfuseField(KovaEfusesBase& parent, const Field& record, const FieldTraits& traits);

    // The factory: the field of the class the chip's table names for the record's class type, a
    // plain field for any other class type.
    static std::unique_ptr<EfuseFieldBase> convert(KovaEfusesBase& parent, const Field& record,
                                                   const FieldTraits& traits);

    const FieldTraits& traits;

  protected:
    // `message` with "{name}" replaced by the field name.
    std::string with_name(std::string_view message) const;
    // The display value of another field of the set, as an integer.
    std::uint64_t field_value(std::string_view field_name, bool from_read);
    // Saves `value` into `part` and logs "\t    - '{name}' {read bits} -> {pending bits}".
    void save_part(std::string_view part, std::uint64_t value);
};

// A factory row's maker for class T.
template <typename T>
std::unique_ptr<EfuseFieldBase> make_field(KovaEfusesBase& parent, const Field& record,
                                           const FieldTraits& traits) {
    return EfuseFieldBase::create<T>(parent, record, traits);
}

// A key-purpose field of the chip's key-purpose table; a plain field on a chip without one.
std::unique_ptr<EfuseFieldBase> make_key_purpose_field(KovaEfusesBase& parent, const Field& record,
                                                       const FieldTraits& traits);

}  // namespace orvex
