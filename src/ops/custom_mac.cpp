#include "ops/custom_mac.h"

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/model/check_arg_value.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/model/text_format.h"
#include "ops/burn_staging.h"

namespace orvex {
namespace {

// The address that `bits` of CUSTOM_MAC hold, first byte first.
std::string mac_text(const BitString& bits) {
    std::string text;
    for (std::uint8_t byte : bits.bytes_address()) {
        text += (text.empty() ? "" : ":") + text::hex(byte, 2);
    }
    return text;
}

}  // namespace

Bytes _convert_mac_to_bytes(KovaEfusesBase& efuses, const MacAddress& mac) {
    if (const auto* bytes = std::get_if<Bytes>(&mac)) return *bytes;
    // The returned field is not needed here: the call is made for its FatalError, which names
    // close matches, before a checker is built for CUSTOM_MAC.
    find_efuse(efuses, "CUSTOM_MAC");
    EfuseValue value = CheckArgValue(efuses, "CUSTOM_MAC")(std::get<std::string>(mac));
    if (const auto* bytes = std::get_if<Bytes>(&value)) return *bytes;
    throw FatalError("The custom MAC address '" + std::get<std::string>(mac) +
                     "' did not give six bytes");
}

BitString stage_custom_mac(KovaEfusesBase& efuses, const MacAddress& mac,
                           std::string_view used_flag) {
    Bytes bytes = _convert_mac_to_bytes(efuses, mac);
    EfuseFieldBase& field = find_efuse(efuses, "CUSTOM_MAC");
    EfuseFieldBase* flag =
        used_flag.empty() ? nullptr : &find_efuse(efuses, std::string(used_flag));
    const BitString wanted = field.convert_to_bitstring(bytes);
    const BitString before = field.read_bits | field.get_bitstring(false);

    // An address whose bits are all among those of the one there would add nothing: say which
    // address the chip keeps (the field's own rule would only say that bits cannot be cleared).
    const auto cannot_be_burned = [&](const BitString& result) {
        const std::string outcome =
            result == before ? "" : " (the result would be " + mac_text(result) + ")";
        return FatalError("The custom MAC address " + mac_text(wanted) +
                          " cannot be burned: CUSTOM_MAC is already set to " + mac_text(before) +
                          " and burned eFuse bits cannot be cleared" + outcome + ".");
    };
    if (wanted != before && (before | wanted) == before) throw cannot_be_burned(before);
    field.save(bytes);
    if (flag != nullptr) flag->save(BigInt(1));
    // A burn only sets bits: an address burned (or staged) before keeps every bit it has, so
    // where the new address lacks one of them the chip would not hold the new address.
    const BitString result = field.read_bits | field.get_bitstring(false);
    if (result != wanted) throw cannot_be_burned(result);
    return wanted;
}

void burn_custom_mac(KovaEfusesBase& efuses, const MacAddress& mac,
                     const std::function<void()>& show_custom_mac, std::string_view used_flag) {
    StagedDataGuard guard(efuses);
    const BitString wanted = stage_custom_mac(efuses, mac, used_flag);
    if (!burn_staged(efuses, guard)) return;

    EfuseFieldBase& field = find_efuse(efuses, "CUSTOM_MAC");
    EfuseFieldBase* flag =
        used_flag.empty() ? nullptr : &find_efuse(efuses, std::string(used_flag));

    if (!field.is_readable()) {
        log::print_text(
            "Efuse CUSTOM_MAC is read-protected. Read back the burn value is not "
            "possible.");
    } else if (field.get_bitstring() != wanted) {
        throw FatalError("The custom MAC address " + mac_text(wanted) +
                         " was not burned: CUSTOM_MAC reads " + mac_text(field.get_bitstring()) +
                         " after the burn.");
    }
    if (flag != nullptr && value_integer(flag->get_raw()).is_zero()) {
        throw FatalError("The custom MAC address was burned, but " + flag->name +
                         " reads 0 after the burn.");
    }
    if (show_custom_mac) show_custom_mac();
    log::print_text("Successful.");
}

namespace commands {

void get_custom_mac(KovaEfusesBase& efuses) {
    log::print_text("Custom MAC Address: " + value_text(efuses["CUSTOM_MAC"].get()));
}

void get_custom_mac(KovaEfusesBase& efuses, std::string_view version_field) {
    const EfuseValue version = find_efuse(efuses, std::string(version_field)).get();
    // CUSTOM_MAC is read only when the version is above 0; with version 0 the address counts as
    // not set, whatever its bits are.
    if (BigInt(0) < value_integer(version)) {
        log::print_text("Custom MAC Address version " + value_text(version) + ": " +
                        value_text(efuses["CUSTOM_MAC"].get()));
    } else {
        log::print_text("Custom MAC Address is not set in the device.");
    }
}

}  // namespace commands
}  // namespace orvex
