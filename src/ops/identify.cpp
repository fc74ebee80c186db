/*
 * Reads what identifies a board and how it is secured from its eFuses, and prints that as text or
 * JSON. read_identity collects the values through the field names in the chip's description, so
 * supporting another chip means filling in that description. identify and require_identity both
 * start from read_identity and leave the question of a blank board to BoardIdentity::blank, so
 * they refuse the same boards with the same text.
 */
#include "ops/identify.h"

#include <algorithm>
#include <bit>
#include <nlohmann/json.hpp>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/chip_description.h"
#include "efuse/fields/efuse_field.h"
#include "efuse/fields/mac_address.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/util.h"

namespace orvex::commands {
namespace {

const char* const BLANK_TEXT =
    "The board's identity is blank: its factory MAC and unique id are all zero, so it cannot be "
    "told apart from another board.";

BitString bits_of(KovaEfusesBase& efuses, std::string_view name) {
    return efuses.lookup(std::string(name)).get_bitstring();
}

bool any_set(const BitString& bits) {
    const std::vector<std::uint32_t> words = bits.words();
    return std::any_of(words.begin(), words.end(), [](std::uint32_t w) { return w != 0; });
}

// An empty name means that the chip's description names no such field. It counts as not set and is
// never looked up.
bool field_set(KovaEfusesBase& efuses, std::string_view name) {
    return !name.empty() && any_set(bits_of(efuses, name));
}

}  // namespace

// The MAC is compared as text, so this depends on the form that mac_address_text gives. A missing
// unique id counts as zero, which leaves the MAC to decide alone.
bool BoardIdentity::blank() const {
    const bool mac_zero = factory_mac == "00:00:00:00:00:00";
    const bool id_zero = !unique_id || unique_id->find_first_not_of('0') == std::string::npos;
    return mac_zero && id_zero;
}

BoardIdentity read_identity(KovaEfusesBase& efuses) {
    const IdentityFields& fields = efuses.chip.identity_fields;
    BoardIdentity id;
    id.chip = std::string(efuses.chip.name);
    const int revision = efuses.kova->get_chip_revision();
    // The revision number is 100 times the major part plus the minor part: 4 becomes "v0.4" and
    // 301 becomes "v3.1".
    id.revision = "v" + std::to_string(revision / 100) + "." + std::to_string(revision % 100);
    id.factory_mac = mac_address_text(bits_of(efuses, fields.factory_mac).bytes_raw());
    if (!fields.unique_id.empty())
        id.unique_id = hexify(bits_of(efuses, fields.unique_id).bytes_address());
    // The count of a flash encryption counter is on while an odd number of its bits is set.
    int crypt_bits = 0;
    for (std::uint32_t word : bits_of(efuses, fields.flash_crypt_count).words())
        crypt_bits += std::popcount(word);
    // Two set bits, as in 0b011, read as off and three, as in 0b111, as on.
    id.flash_encryption = crypt_bits % 2 == 1;
    id.secure_boot = std::any_of(fields.secure_boot.begin(), fields.secure_boot.end(),
                                 [&](std::string_view name) { return field_set(efuses, name); });
    // The order decides when both fields are set: "disabled" wins over "secure".
    if (field_set(efuses, fields.download_disabled)) {
        id.download_mode = "disabled";
    } else if (field_set(efuses, fields.secure_download)) {
        id.download_mode = "secure";
    } else {
        id.download_mode = "enabled";
    }
    return id;
}

BoardIdentity require_identity(KovaEfusesBase& efuses) {
    BoardIdentity id = read_identity(efuses);
    if (id.blank()) throw FatalError(BLANK_TEXT);
    return id;
}

void identify(KovaEfusesBase& efuses, const std::string& format, bool require) {
    const BoardIdentity id = read_identity(efuses);
    const auto on_off = [](bool on) { return on ? "on" : "off"; };
    if (format == "json") {
        nlohmann::json doc = {
            {"chip", id.chip},
            {"revision", id.revision},
            {"factory_mac", id.factory_mac},
            {"unique_id", id.unique_id ? nlohmann::json(*id.unique_id) : nlohmann::json(nullptr)},
            {"blank", id.blank()},
            {"flash_encryption", id.flash_encryption},
            {"secure_boot", id.secure_boot},
            {"download_mode", id.download_mode},
        };
        log::print_text(doc.dump(4));
    } else {
        log::print_text("Chip:             " + id.chip + " (revision " + id.revision + ")");
        log::print_text("Factory MAC:      " + id.factory_mac);
        if (id.unique_id) log::print_text("Unique id:        " + *id.unique_id);
        log::print_text(std::string("Flash encryption: ") + on_off(id.flash_encryption));
        log::print_text(std::string("Secure boot:      ") + on_off(id.secure_boot));
        log::print_text("Download mode:    " + id.download_mode);
        // With `require` the error thrown below carries this same text, so printing it here as
        // well would show it twice.
        if (id.blank() && !require) log::print_text(BLANK_TEXT);
    }
    if (require && id.blank()) throw FatalError(BLANK_TEXT);
}

}  // namespace orvex::commands
