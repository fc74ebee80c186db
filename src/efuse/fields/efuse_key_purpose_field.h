#pragma once

#include <optional>
#include <string>

#include "efuse/fields/efuse_field.h"
#include "efuse/keys/key_purpose_table.h"

namespace orvex {

// The purpose of a key block, shown and given by name through the chip's key-purpose table.
class EfuseKeyPurposeField : public EfuseField {
  public:
    EfuseKeyPurposeField(KovaEfusesBase& parent, const Field& record, const FieldTraits& traits);

    const KeyPurposeTable& table;

    // A purpose name or decimal text (or an integer) -> the raw value as decimal text.
    EfuseValue check_format(const EfuseValue& new_value) override;
    std::string value_form() const override;
    // The purpose name of the burned or pending raw value, "FORBIDDEN_STATE" when none has it; the
    // high-part field of a split purpose gives its raw number.
    EfuseValue get(bool from_read = true) override;
    void save(const EfuseValue& new_value) override;
    // The raw value save() would stage, after the refusals it makes (FatalError); stages nothing.
    long long checked_raw_value(const EfuseValue& new_value);

    // The first name with this raw value.
    std::optional<std::string> get_name(long long raw_value) const;
    bool need_reverse(const std::string& purpose) const;
    bool need_rd_protect(const std::string& purpose) const;
    // The raw value of the purpose the field holds, high part included.
    long long raw_purpose(bool from_read = true);

  private:
    bool is_high_part() const;
    // The "_H" companion when this field is the low part of a split purpose.
    EfuseFieldBase* high_part() const;
    std::string message(const std::string& text) const;
};

}  // namespace orvex
