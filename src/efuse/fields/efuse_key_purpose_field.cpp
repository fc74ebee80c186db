/*
 * Translates between purpose names and the numbers burned for a key block, using the chip's
 * key-purpose table. Input passes through check_format(), which reduces a name or number to
 * decimal text, then checked_raw_value(), which adds the refusals, and then save(), which stages
 * the bits. Where a chip splits the purpose, the low field also handles its "_H" companion:
 * reading adds the two together and saving divides the value between them.
 */
#include "efuse/fields/efuse_key_purpose_field.h"

#include <algorithm>
#include <cctype>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/integer_text.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/model/text_format.h"

namespace orvex {
namespace {

bool all_digits(const std::string& text) {
    // all_of is true for an empty range, hence the separate empty test. The unsigned char
    // parameter keeps isdigit defined for characters outside ASCII.
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string as_text(const EfuseValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "1" : "0";
    return value_text(value);
}

}  // namespace

EfuseKeyPurposeField::EfuseKeyPurposeField(KovaEfusesBase& parent_set, const Field& record,
                                           const FieldTraits& chip_traits)
    : EfuseField(parent_set, record, chip_traits), table(*chip_traits.key_purposes) {}

std::string EfuseKeyPurposeField::message(const std::string& text) const {
    return table.rules.full_stop ? text + "." : text;
}

std::string EfuseKeyPurposeField::value_form() const {
    std::vector<std::string> names;
    for (const KeyPurpose& purpose : table.KEY_PURPOSES()) {
        // Purposes with value 0 are left out because check_format() refuses them, by name as well
        // as by number.
        if (purpose.value > 0) names.push_back(purpose.name);
    }
    return "a key purpose, by name or number: " + text::name_list(names);
}

EfuseValue EfuseKeyPurposeField::check_format(const EfuseValue& new_value) {
    if (is_absent(new_value)) return new_value;
    std::string text = as_text(new_value);
    // A known name becomes its number here and then passes the same range test as a typed number.
    if (const KeyPurpose* row = table.find(text)) text = std::to_string(row->value);
    if (all_digits(text)) {
        // At most nine digits keeps the number below one billion; longer text is refused before it
        // is parsed.
        const bool known =
            text.size() <= 9 &&
            std::any_of(table.KEY_PURPOSES().begin(), table.KEY_PURPOSES().end(),
                        [&text](const KeyPurpose& p) {
                            return p.value > 0 && p.value == parse_int64(text, IntegerForm::typed);
                        });
        if (!known) throw FatalError(message("'" + text + "' can not be set (value out of range)"));
        return text;
    }
    throw FatalError(message("'" + text + "' unknown name"));
}

bool EfuseKeyPurposeField::is_high_part() const {
    return name.starts_with("KEY_PURPOSE_") && name.ends_with("_H");
}

EfuseFieldBase* EfuseKeyPurposeField::high_part() const {
    if (!table.rules.split_high_part || is_high_part()) return nullptr;
    // The companion of key 0 tells whether this set splits its purposes at all. With it present,
    // KEY_PURPOSE_2 pairs with KEY_PURPOSE_2_H; a null result means the field holds the whole
    // purpose.
    if (parent->find_field("KEY_PURPOSE_0_H") == nullptr) return nullptr;
    return parent->find_field(name + "_H");
}

long long EfuseKeyPurposeField::raw_purpose(bool from_read) {
    long long raw = static_cast<long long>(get_bitstring(from_read).to_biguint().to_uint64());
    if (EfuseFieldBase* high = high_part()) {
        // The high part counts from value bit 4, matching the shift in save(): low 3 and high 1
        // give 3 + 16 = 19.
        raw += 16 * static_cast<long long>(high->get_bitstring(from_read).to_biguint().to_uint64());
    }
    return raw;
}

EfuseValue EfuseKeyPurposeField::get(bool from_read) {
    // A high part alone does not identify a purpose, so it is shown as a number.
    if (is_high_part()) return get_raw(from_read);
    const KeyPurpose* row = table.first_with_value(raw_purpose(from_read));
    return row != nullptr ? row->name : std::string("FORBIDDEN_STATE");
}

std::optional<std::string> EfuseKeyPurposeField::get_name(long long raw_value) const {
    if (const KeyPurpose* row = table.first_with_value(raw_value)) return row->name;
    return std::nullopt;
}

bool EfuseKeyPurposeField::need_reverse(const std::string& purpose) const {
    const KeyPurpose* row = table.find(purpose);
    return row != nullptr && row->reverse;
}

bool EfuseKeyPurposeField::need_rd_protect(const std::string& purpose) const {
    const KeyPurpose* row = table.find(purpose);
    return row != nullptr && row->need_rd_protect;
}

long long EfuseKeyPurposeField::checked_raw_value(const EfuseValue& new_value) {
    const EfuseValue formatted = check_format(new_value);
    // check_format() lets an absent value through, so it must be stopped before the std::get
    // below, which expects text.
    if (is_absent(formatted)) throw FatalError("New value required for eFuse '" + name + "'");
    // check_format gave the number of a known purpose, in decimal digits.
    const long long raw =
        parse_int64(std::get<std::string>(formatted), IntegerForm::typed).value_or(0);
    // The test uses the name looked up from the number, so a purpose typed as a number is refused
    // just like one typed by name.
    if (name == "KEY_PURPOSE_5") {
        const std::optional<std::string> purpose = get_name(raw);
        if (purpose && table.refused_on_key_purpose_5(*purpose)) {
            throw FatalError(name + " can not have " + *purpose +
                             " key due to a hardware bug (please see TRM for more details)");
        }
    }
    return raw;
}

void EfuseKeyPurposeField::save(const EfuseValue& new_value) {
    // Every refusal of the whole value happens here, before either part is staged.
    const long long raw = checked_raw_value(new_value);
    EfuseFieldBase* high = high_part();
    if (high == nullptr) {
        EfuseFieldBase::save(BigInt::from_uint64(static_cast<std::uint64_t>(raw)));
        return;
    }
    const std::pair<EfuseFieldBase*, int> parts[] = {{this, 0}, {high, 4}};
    for (const auto& [field, shift] : parts) {
        // With a 4-bit low field and a 1-bit high field, 19 splits into 19 & 15 = 3 and (19 >> 4)
        // & 1 = 1.
        const long long part = (raw >> shift) & ((1LL << field->bit_len) - 1);
        // A zero part has no bits to burn, so its field is neither saved nor logged; 5 touches
        // only the low field.
        if (part == 0) continue;
        const BigInt value = BigInt::from_uint64(static_cast<std::uint64_t>(part));
        // The base class is called by name because field->save() would dispatch back into this
        // override and split the value again without end.
        if (field == this) {
            EfuseFieldBase::save(value);
        } else {
            field->save(value);
        }
        parent->narrate("\t    - '" + field->name + "' " + field->get_bitstring().text() + " -> " +
                        field->get_bitstring(false).text());
    }
}

}  // namespace orvex
