#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "efuse/bit_string.h"
#include "efuse/definitions/field.h"
#include "efuse/model/efuse_protect_base.h"
#include "efuse/model/efuse_value.h"

namespace orvex {

class EfuseBlockBase;

// One named field of a block (or a value calculated from other fields). Its bits are block bits
// 32*word + pos .. 32*word + pos + bit_len - 1; in `read_bits` bit 0 is the field's lowest bit.
// Chip-specific field classes override check_format, get, save (and update for calculated
// fields); everything else is shared.
class EfuseFieldBase : public EfuseProtectBase {
  public:
    // Copies the record and, for a field with bits of its own, takes its value from the block's
    // read bits. A calculated field computes its value through its class, so it must be updated
    // once it is fully built: use create<T>().
    EfuseFieldBase(KovaEfusesBase& parent, const Field& record);

    // Builds a field of class T and gives it its first value.
    template <typename T, typename... Args>
    static std::unique_ptr<EfuseFieldBase> create(KovaEfusesBase& parent, const Field& record,
                                                  Args&&... args) {
        auto field = std::make_unique<T>(parent, record, std::forward<Args>(args)...);
        if (field->is_field_calculated()) field->update(field->parent_block_read_bits());
        return field;
    }

    std::string category;
    int block = 0;
    std::optional<int> word;
    std::optional<int> pos;
    std::string efuse_class;
    std::string efuse_type;
    std::string description;
    std::optional<FieldDictionary> dict_value;
    bool protection_register = false;  // see Field::protection_register
    int bit_len = 0;
    std::vector<std::string> alt_names;
    bool fail = false;
    int num_errors = 0;
    BitString read_bits;

    bool is_field_calculated() const { return !word || !pos; }
    // True when `name` is the field's name or one of its alternative names.
    bool has_name(const std::string& name) const;

    // The value in the form the type needs (absent stays absent).
    virtual EfuseValue check_format(const EfuseValue& new_value);
    // The value as bits of the field's width; FatalError when it does not fit.
    virtual BitString convert_to_bitstring(const EfuseValue& new_value);
    // What a new value given as text looks like, for help and errors: "an integer from 1 to 3
    // (uint:2), decimal or with 0x, 0o or 0b". Classes with input forms of their own replace it.
    virtual std::string value_form() const;
    // The burn rules: may clear `new_bits` so that nothing is added; violations go through the
    // set's error policy.
    void check_new_value(BitString& new_bits);
    // ORs `bits` into the block's pending bits at the field's place.
    void save_to_block(const BitString& bits);
    virtual void save(const EfuseValue& new_value);
    // Refreshes read_bits, fail and num_errors from the block's read bits.
    virtual void update(const BitString& block_bits);

    // The type's view: bool, BigInt (uint/int), Bytes (raw order) or BitString.
    virtual EfuseValue get_raw(bool from_read = true);
    // Display value: bytes as "01 02 03 04" (address order); otherwise get_raw.
    virtual EfuseValue get(bool from_read = true);
    EfuseValue get_meaning(bool from_read = true);
    // read_bits, or the field's pending bits taken from the block.
    BitString get_bitstring(bool from_read = true);
    // save() then burn everything at once.
    void burn(const EfuseValue& new_value);
    virtual std::string get_info();
    // Withdraws the field's pending bits.
    void reset();

    EfuseBlockBase& parent_block() const;
    const BitString& parent_block_read_bits() const;

    // The field's lowest bit within its block.
    std::size_t bit_offset() const;
    // The field's bits out of a block image, zeros for any part past the image's end.
    BitString own_bits(const BitString& block_bits) const;

  protected:
    // "uint", "int", "bool", "bytes" and the number after the colon (0 when absent).
    std::string type_prefix() const;
};

}  // namespace orvex
