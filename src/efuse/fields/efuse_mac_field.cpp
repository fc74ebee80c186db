/*
 * Reads, formats and stages MAC address fields for the forms named in the chip's traits. Typed
 * text becomes address bytes in check_format() and bits in convert_to_bitstring(). Shown text is
 * built from shown_bytes(), followed by a CRC check on the classic form or the block's error state
 * on the others. save() accepts only CUSTOM_MAC, and on the classic form it stages the version,
 * the address and the CRC, in that order.
 */
#include "efuse/fields/efuse_mac_field.h"

#include <optional>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/model/text_format.h"

namespace orvex {
namespace {

constexpr std::string_view kCustomMac = "CUSTOM_MAC";

}  // namespace

MacInputRules EfuseMacField::input_rules() const {
    const MacTraits& mac = traits.mac;
    if (mac.form != MacForm::new_rs) return MacInputRules{};
    // A calculated field has its text cut at the first blank and may hold a group address; any
    // other field of this form must be unicast.
    const bool calculated = is_field_calculated();
    return MacInputRules{
        .length = name == "MAC_EUI64" ? std::size_t{8} : std::size_t{6},
        .cut_at_blank_first = calculated,
        .drop_after_blank = mac.blank_rule == MacBlankRule::always ||
                            (mac.blank_rule == MacBlankRule::calculated_only && calculated),
        .require_unicast = !calculated,
    };
}

std::string EfuseMacField::value_form() const {
    const MacInputRules rules = input_rules();
    std::string example = "AA:CD:EF:01:02:03";
    // For 8 bytes the loop adds ":04" and ":05", giving AA:CD:EF:01:02:03:04:05; for 6 it does not
    // run.
    for (std::size_t extra = 6; extra < rules.length; ++extra)
        example += ":0" + std::to_string(extra - 2);
    return "a MAC address: " + std::to_string(rules.length) +
           " bytes in hexadecimal separated by colons (" + example +
           "), the first at the lowest address" +
           (rules.require_unicast ? ", a unicast one (the first byte even)" : "");
}

EfuseValue EfuseMacField::check_format(const EfuseValue& new_value) {
    // An absent value is passed on as nullopt, which makes the parser throw its message asking for
    // an address.
    if (is_absent(new_value)) return parse_mac_address(std::nullopt, input_rules());
    if (const auto* text = std::get_if<std::string>(&new_value)) {
        return parse_mac_address(*text, input_rules());
    }
    return new_value;  // bytes or bits given by a program
}

BitString EfuseMacField::convert_to_bitstring(const EfuseValue& new_value) {
    // The bytes go in address order whatever the record's type says, so a MAC typed as a wide
    // integer is stored the same way as one typed as bytes.
    if (const auto* bytes = std::get_if<Bytes>(&new_value)) {
        // The byte count must fill the field exactly: 6 bytes need a bit_len of 48.
        if (bytes->size() * 8 != static_cast<std::size_t>(bit_len)) {
            throw FatalError("The length of eFuse '" + name + "' (" + std::to_string(bit_len) +
                             " bits) (given len of the new value= " +
                             std::to_string(bytes->size() * 8) + " bits)");
        }
        return BitString::from_bytes_address(*bytes);
    }
    if (std::holds_alternative<std::string>(new_value)) {
        // check_format() turns text into Bytes, so this second call takes the branch above and
        // goes no deeper.
        return convert_to_bitstring(check_format(new_value));
    }
    return EfuseField::convert_to_bitstring(new_value);
}

std::string EfuseMacField::check() {
    auto [errors, failed] = parent->get_block_errors(block);
    return mac_block_check_text(block, errors, failed, traits.mac.error_text_full_stop);
}

Bytes EfuseMacField::shown_bytes(bool from_read) {
    // CUSTOM_MAC is read in address order because convert_to_bitstring() stores it that way; the
    // other fields use the raw byte order.
    if (name == kCustomMac) return get_bitstring(from_read).bytes_address();
    if (name == "MAC_EUI64" && is_field_calculated()) {
        // MAC[0..2], MAC_EXT[0..1], MAC[3..5]
        Bytes mac = parent->lookup("MAC").get_bitstring(from_read).bytes_raw();
        Bytes ext = parent->lookup("MAC_EXT").get_bitstring(from_read).bytes_raw();
        // The extension goes in the middle: MAC 11:22:33:44:55:66 with MAC_EXT ff:fe shows as
        // 11:22:33:ff:fe:44:55:66. The min keeps the split inside a MAC shorter than 3 bytes.
        const auto split = static_cast<std::ptrdiff_t>(std::min<std::size_t>(3, mac.size()));
        Bytes out(mac.begin(), mac.begin() + split);
        out.insert(out.end(), ext.begin(), ext.end());
        out.insert(out.end(), mac.begin() + split, mac.end());
        return out;
    }
    return get_bitstring(from_read).bytes_raw();
}

std::string EfuseMacField::classic_text(bool from_read) {
    Bytes bytes = shown_bytes(from_read);
    const std::string crc_field = name == kCustomMac ? "CUSTOM_MAC_CRC" : "MAC_CRC";
    // The CRC is taken from the same side as the address, so a pending address is compared with
    // the pending CRC.
    std::uint64_t stored = field_value(crc_field, from_read);
    return mac_address_text(bytes) + " " + mac_crc_check_text(stored, crc8_maxim(bytes));
}

EfuseValue EfuseMacField::get(bool from_read) {
    if (traits.mac.form == MacForm::classic) return classic_text(from_read);
    return mac_address_text(shown_bytes(from_read)) + " " + check();
}

void EfuseMacField::log_change(EfuseFieldBase& field, const std::string& new_text) {
    // save() and its classic helper call this before staging, so the new value comes in as text
    // instead of being read from the pending bits.
    field.parent->narrate("    - '" + field.name + "' (" + field.description + ") " +
                          field.get_bitstring().text() + " -> " + new_text);
}

void EfuseMacField::save(const EfuseValue& new_value) {
    if (name != kCustomMac) throw FatalError(with_name(traits.mac.refusal));
    EfuseValue value = check_format(new_value);
    BitString bits = convert_to_bitstring(value);
    if (traits.mac.form == MacForm::classic) {
        // A value given as bits holds no Bytes, so its address bytes are recovered from the
        // converted bit string.
        const auto* typed = std::get_if<Bytes>(&value);
        save_classic_custom_mac(typed != nullptr ? *typed : bits.bytes_address());
        return;
    }
    log_change(*this, bits.text());
    EfuseFieldBase::save(bits);
}

void EfuseMacField::save_classic_custom_mac(const Bytes& mac) {
    EfuseFieldBase& version = parent->lookup("MAC_VERSION");
    const BigInt current = value_integer(version.get());
    // A version of 0 is raised to 1, and 1 is left alone. Another value, such as 2, is refused
    // unless force_write_always is set, in which case it stays and the address is still staged.
    // Deciding this first means a refusal leaves nothing staged by this method.
    if (current.is_zero()) {
        log_change(version, "0x1");
        version.save(BigInt(1));
    } else if (current != BigInt(1) && parent->force_write_always != true) {
        throw FatalError("MAC_VERSION = " + current.to_string() + ", should be 0 or 1.");
    }

    BitString bits = BitString::from_bytes_address(mac);
    log_change(*this, bits.text());
    // The base version is called because this class's own save() would lead back here.
    EfuseFieldBase::save(bits);

    // The CRC runs over the bytes in address order, the same order classic_text() uses to verify
    // it.
    const std::uint8_t crc = crc8_maxim(mac);
    EfuseFieldBase& crc_field = parent->lookup("CUSTOM_MAC_CRC");
    log_change(crc_field, "0x" + text::hex(crc));
    crc_field.save(BigInt(crc));
}

}  // namespace orvex
