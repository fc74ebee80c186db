#include "efuse/model/efuse_field_base.h"

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/digit_value.h"
#include "efuse/integer_text.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/model/text_format.h"

namespace orvex {
namespace {

// Bytes from hexadecimal text, two digits per byte in the given order.
Bytes decode_hex(const std::string& digits, const std::string& original) {
    auto nibble = [&](char c) -> int {
        const int digit = digit_value(c);
        if (digit >= 16) throw FatalError("Invalid hexadecimal value: '" + original + "'");
        return digit;
    };
    if (digits.size() % 2 != 0) {
        throw FatalError("Invalid hexadecimal value: '" + original +
                         "' (odd number of hexadecimal digits)");
    }
    Bytes out;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(nibble(digits[i]) << 4 | nibble(digits[i + 1])));
    }
    return out;
}

}  // namespace

EfuseFieldBase::EfuseFieldBase(KovaEfusesBase& parent_set, const Field& record)
    : EfuseProtectBase(parent_set, record.name, record.write_disable_bit, record.read_disable_bit),
      category(record.category),
      block(record.block),
      word(record.word),
      pos(record.pos),
      efuse_class(record.class_type),
      efuse_type(record.type),
      description(record.description),
      dict_value(record.dictionary),
      protection_register(record.protection_register),
      bit_len(record.bit_len),
      alt_names(record.alt_names),
      read_bits(static_cast<std::size_t>(record.bit_len < 0 ? 0 : record.bit_len)) {
    if (block < 0 || block >= static_cast<int>(parent->blocks.size())) {
        throw FatalError("eFuse " + name + " refers to BLOCK" + std::to_string(block) +
                         ", which this chip does not have");
    }
    if (!is_field_calculated()) {
        std::size_t block_bits = parent_block().read_bits.size();
        if (*word < 0 || *pos < 0 || bit_len <= 0 || bit_offset() + bit_len > block_bits) {
            throw FatalError("eFuse " + name + " (word " + std::to_string(*word) + ", pos " +
                             std::to_string(*pos) + ", " + std::to_string(bit_len) +
                             " bits) does not fit in BLOCK" + std::to_string(block) + " (" +
                             std::to_string(block_bits) + " bits)");
        }
        EfuseFieldBase::update(parent_block().read_bits);
    }
}

bool EfuseFieldBase::has_name(const std::string& wanted) const {
    if (name == wanted) return true;
    for (const auto& alt : alt_names) {
        if (alt == wanted) return true;
    }
    return false;
}

EfuseBlockBase& EfuseFieldBase::parent_block() const {
    return *parent->blocks.at(block);
}

const BitString& EfuseFieldBase::parent_block_read_bits() const {
    return parent_block().read_bits;
}

// Word 2, pos 5 gives bit 69. A calculated field yields 0 or a partial sum here, so callers test
// is_field_calculated() first.
std::size_t EfuseFieldBase::bit_offset() const {
    return static_cast<std::size_t>(32 * word.value_or(0) + pos.value_or(0));
}

// A burn of the coding scheme shortens blocks 1 to 3 when they are read again, while the fields
// made for the longer blocks stay until the next run: the part of a field past the block's end
// reads as zeros instead of ending the run after a successful burn.
BitString EfuseFieldBase::own_bits(const BitString& block_bits) const {
    const auto length = static_cast<std::size_t>(bit_len);
    // The usual case. Otherwise, a 64-bit field at bit 160 of a block that now has 192 bits takes
    // its low 32 bits from the block and keeps its high 32 bits zero. A field that starts past the
    // end skips the copy, as the subtraction below would wrap around.
    if (bit_offset() + length <= block_bits.size()) return block_bits.slice(bit_offset(), length);
    BitString bits(length);
    if (bit_offset() < block_bits.size()) {
        bits.overwrite(0, block_bits.slice(bit_offset(), block_bits.size() - bit_offset()));
    }
    return bits;
}

std::string EfuseFieldBase::type_prefix() const {
    return efuse_type.substr(0, efuse_type.find(':'));
}

// Only text for a "bytes" field is changed; other values pass through for convert_to_bitstring()
// to judge. "0x01020304" becomes 04 03 02 01, while "01020304" keeps its order 01 02 03 04.
EfuseValue EfuseFieldBase::check_format(const EfuseValue& new_value) {
    const auto* text = std::get_if<std::string>(&new_value);
    if (text == nullptr || type_prefix() != "bytes") return new_value;
    if (text->rfind("0x", 0) == 0) {
        // A number, most significant digit first: its lowest byte goes to the lowest address.
        Bytes bytes = decode_hex(text->substr(2), *text);
        return Bytes(bytes.rbegin(), bytes.rend());
    }
    return decode_hex(*text, *text);
}

BitString EfuseFieldBase::convert_to_bitstring(const EfuseValue& new_value) {
    if (const auto* bits = std::get_if<BitString>(&new_value)) return *bits;
    std::string prefix = type_prefix();
    if (prefix == "bytes") {
        if (const auto* bytes = std::get_if<Bytes>(&new_value)) {
            return BitString::from_bytes_address(*bytes);
        }
        if (std::holds_alternative<std::string>(new_value)) {
            return convert_to_bitstring(EfuseFieldBase::check_format(new_value));
        }
        throw FatalError("New value '" + value_text(new_value) + "' is not suitable for " + name +
                         " (" + efuse_type + "): bytes are required");
    }
    if (prefix != "bool" && prefix != "uint" && prefix != "int") {
        throw FatalError("The '" + efuse_type + "' type for the '" + name +
                         "' eFuse is not supported yet.");
    }
    BigInt value = value_integer(new_value);
    std::size_t width = prefix == "bool" ? 1 : static_cast<std::size_t>(bit_len);
    if (prefix != "bool") {
        std::size_t colon = efuse_type.find(':');
        if (colon != std::string::npos) {
            width = static_cast<std::size_t>(
                parse_int64(std::string_view(efuse_type).substr(colon + 1), IntegerForm::written)
                    .value_or(bit_len));
        }
    }
    try {
        return BitString::from_bigint(value, width, prefix == "int");
    } catch (const FatalError&) {
        parent->narrate("New value '" + value_text(new_value) + "' is not suitable for " + name +
                        " (" + efuse_type + ")");
        std::string range = prefix == "int" ? "a signed " + std::to_string(width) + "-bit value"
                                            : "an unsigned " + std::to_string(width) + "-bit value";
        if (prefix == "bool") range = "0 or 1";
        throw FatalError("The value " + value.to_string() + " of " + name + " must be " + range +
                         " (" + efuse_type + ")");
    }
}

void EfuseFieldBase::check_new_value(BitString& new_bits) {
    BitString pending = get_bitstring(false);
    BitString old = read_bits | pending;
    if (new_bits.none() && old.none()) return;
    if (new_bits.size() != old.size()) {
        throw FatalError("For " + name + " eFuse, the length of the new value is wrong, expected " +
                         std::to_string(old.size()) + " bits, was " +
                         std::to_string(new_bits.size()) + " bits.");
    }
    // A protection register names the bits to add, so bits it asks that are burned already ask
    // nothing, and so does a zero. Any other field states its final value: one that is only a
    // part of the burned bits is not there and cannot be made so (below), rather than "already
    // burned", which reported a key or value the chip does not hold as burned.
    const bool asks_nothing_new = new_bits == old || new_bits == read_bits || new_bits.none() ||
                                  (protection_register && (new_bits & read_bits) == new_bits);
    if (asks_nothing_new) {
        parent->narrate("\tThe same value for " + name +
                        " is already burned. Do not change the eFuse.");
        new_bits.clear_all();
    } else if (new_bits == pending) {
        parent->narrate("\tThe same value for " + name +
                        " is already prepared for the burn operation.");
        new_bits.clear_all();
    } else {
        // A protection register takes only the bits to add; other fields state their final value
        // and must repeat every bit that is burned or pending.
        if (!protection_register && (new_bits | old) != new_bits) {
            parent->print_error_msg(
                "\tNew value contains some bits that cannot be cleared (value will be " +
                parent_block().data_text(old | new_bits) + ")");
        }
        check_wr_rd_protect();
    }
}

// Adds bits and never removes one: the field's range is overwritten in a copy, then the copy is
// ORed back. Pending 0100 with new bits 0001 becomes 0101, and neighbouring fields keep their
// bits. Use reset() to withdraw bits.
void EfuseFieldBase::save_to_block(const BitString& bits) {
    if (bits.size() != static_cast<std::size_t>(bit_len)) {
        throw FatalError("For " + name + " eFuse, the length of the new value is wrong, expected " +
                         std::to_string(bit_len) + " bits, was " + std::to_string(bits.size()) +
                         " bits.");
    }
    BitString& pending = parent_block().write_bits;
    BitString staged = pending;
    staged.overwrite(bit_offset(), bits);
    pending |= staged;
}

void EfuseFieldBase::save(const EfuseValue& new_value) {
    BitString bits = convert_to_bitstring(new_value);
    check_new_value(bits);
    save_to_block(bits);
}

void EfuseFieldBase::update(const BitString& block_bits) {
    // The block image is not used here; the value comes from the class's get(). If that get()
    // relies on other fields' read_bits, those fields must have been updated first.
    if (is_field_calculated()) {
        read_bits = convert_to_bitstring(check_format(get()));
        return;
    }
    read_bits = own_bits(block_bits);
    const EfuseBlockBase& blk = parent_block();
    // With error_bits the failure is known per bit, so the field fails only when a bit of its own
    // is in error, and num_errors is left alone. Otherwise the field takes over the state of its
    // whole block.
    if (blk.error_bits) {
        fail = own_bits(*blk.error_bits).any();
    } else {
        fail = blk.fail;
        num_errors = blk.num_errors;
    }
}

// Read bits are the copy from the last update(), while pending bits are cut from the block at each
// call and so include what other code has staged there.
BitString EfuseFieldBase::get_bitstring(bool from_read) {
    if (from_read) return read_bits;
    if (is_field_calculated()) {
        throw FatalError("eFuse " + name + " is calculated and has no pending bits of its own");
    }
    return parent_block().write_bits.slice(bit_offset(), static_cast<std::size_t>(bit_len));
}

EfuseValue EfuseFieldBase::get_raw(bool from_read) {
    BitString bits = get_bitstring(from_read);
    std::string prefix = type_prefix();
    if (prefix == "bool") return !bits.empty() && bits.test(0);
    if (prefix == "uint") return bits.to_biguint();
    if (prefix == "int") return bits.to_bigint();
    if (prefix == "bytes") return bits.bytes_raw();
    return bits;
}

// Bytes are shown in address order here, whereas get_raw() returns them in raw order; don't swap
// one for the other when feeding a value back.
EfuseValue EfuseFieldBase::get(bool from_read) {
    if (type_prefix() == "bytes") {
        Bytes bytes = get_bitstring(from_read).bytes_address();
        std::string out;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            out += (i == 0 ? "" : " ") + text::hex(bytes[i], 2);
        }
        return out;
    }
    return get_raw(from_read);
}

// Looks the value up as an integer, with a bool as 0 or 1. A value with no dictionary entry, or
// one too large for 64 bits, falls back to the plain display value.
EfuseValue EfuseFieldBase::get_meaning(bool from_read) {
    if (dict_value && !dict_value->empty()) {
        EfuseValue raw = get_raw(from_read);
        std::optional<std::int64_t> key;
        if (const auto* b = std::get_if<bool>(&raw)) key = *b ? 1 : 0;
        if (const auto* i = std::get_if<BigInt>(&raw); i != nullptr && i->fits_int64()) {
            key = i->to_int64();
        }
        if (key) {
            auto it = dict_value->find(*key);
            if (it != dict_value->end()) return it->second;
        }
    }
    return get(from_read);
}

// A refused value throws in save(), before any burn starts. burn_all() looks at all blocks, so
// bits staged earlier through other fields are burned along with this one.
void EfuseFieldBase::burn(const EfuseValue& new_value) {
    save(new_value);
    parent->burn_all();
}

std::string EfuseFieldBase::get_info() {
    std::string out = name + " (BLOCK" + std::to_string(block) + ")";
    // BLOCK0 errors are tracked per field, so the field's own flag decides. For other blocks the
    // block's current state is asked, which may be newer than the field's copy.
    if (block == 0) {
        if (fail) out += "[error]";
    } else {
        auto [errors, block_fail] = parent->get_block_errors(block);
        if (errors != 0 || block_fail) out += "[error]";
    }
    if (efuse_class == "keyblock") {
        const auto& purpose = parent_block().key_purpose_name;
        if (purpose) out += "\n  Purpose: " + value_text((*parent)[*purpose].get()) + "\n ";
    }
    return out;
}

// Writes zeros over the field's range, the one way here to take pending bits back; burned bits are
// not affected. The postponed BLOCK0 burn relies on it to hold fields back.
void EfuseFieldBase::reset() {
    if (is_field_calculated()) return;
    parent_block().write_bits.overwrite(bit_offset(), BitString(static_cast<std::size_t>(bit_len)));
}

}  // namespace orvex
