#pragma once

#include "efuse/fields/efuse_field.h"
#include "efuse/fields/mac_address.h"

namespace orvex {

// MAC addresses: typed as colon-separated bytes, shown with their block check (or, on the classic
// chip, their CRC). Only CUSTOM_MAC may be burned; on the classic chip that also burns MAC_VERSION
// and CUSTOM_MAC_CRC.
class EfuseMacField : public EfuseField {
  public:
    using EfuseField::EfuseField;

    EfuseValue check_format(const EfuseValue& new_value) override;
    BitString convert_to_bitstring(const EfuseValue& new_value) override;
    std::string value_form() const override;
    EfuseValue get(bool from_read = true) override;
    void save(const EfuseValue& new_value) override;

    // "(OK)" or the block's error text, in parentheses.
    std::string check();

  private:
    MacInputRules input_rules() const;
    // The address bytes in the order they are shown.
    Bytes shown_bytes(bool from_read);
    // The classic chip's shown address with its CRC check.
    std::string classic_text(bool from_read);
    void save_classic_custom_mac(const Bytes& mac);
    // "    - '{name}' ({description}) {read bits} -> {new}"
    static void log_change(EfuseFieldBase& field, const std::string& new_text);
};

}  // namespace orvex
