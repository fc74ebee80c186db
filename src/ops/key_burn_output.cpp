/*
 * Holds the parts that the key-burning commands share: how key bytes are shown, how key data is
 * staged, how a refusal is worded and how the burn is concluded. save_key_data stages the data
 * and, when the field refuses it, puts the text from held_key_line in front of the error.
 * wrong_key_size adds the hint from pem_file_note in the same way, so one message tells both what
 * failed and the likely cause.
 */
#include "ops/key_burn_output.h"

#include <algorithm>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/model/text_format.h"
#include "ops/burn_staging.h"
#include "ops/key_blocks.h"

namespace orvex {

std::string shown_key_bytes(const Bytes& data, bool show_sensitive_info) {
    std::string out = "-> [";
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i != 0) out += ' ';
        out += show_sensitive_info ? text::hex(data[i], 2) : "??";
    }
    return out + "]";
}

void save_key_data(EfuseFieldBase& field, const Bytes& data, bool show_sensitive_info,
                   const std::string& asked_purpose) {
    // This is only ever switched on here. A later key that may be shown does not uncover one
    // staged earlier in the same block.
    if (!show_sensitive_info) field.parent_block().hides_data = true;
    const std::string held = held_key_line(field, asked_purpose);
    try {
        field.save(data);
    } catch (const FatalError& error) {
        // For an empty field there is nothing to add, so the original error goes on unchanged.
        if (held.empty()) throw;
        throw FatalError(held + "\n" + error.what());
    }
}

std::string held_key_line(EfuseFieldBase& field, const std::string& asked_purpose) {
    const bool readable = field.is_readable();
    // A read-protected field is taken to hold a key, because its bits cannot show that it is
    // empty.
    if (readable && field.read_bits.none()) return "";
    const EfuseBlockBase& block = field.parent_block();
    const std::string purpose =
        block.key_purpose_name ? key_purpose_of(field.parent->lookup(*block.key_purpose_name)) : "";
    const std::string writeable = field.is_writeable() ? "writeable" : "write-protected";
    // A block without a purpose field has an empty purpose here and gets the general wording
    // below, as does a readable key, which can be compared.
    if (!readable && !purpose.empty() && purpose == asked_purpose) {
        return field.name + " already holds a read-protected key with the purpose " + purpose +
               " (" + writeable + "): a key was burned here before, perhaps by this same " +
               "command, and a read-protected key cannot be read back to be compared. Writing " +
               "over it would spoil that key.";
    }
    return field.name + " already holds a key (" +
           (purpose.empty() ? "" : "purpose " + purpose + ", ") +
           (readable ? "readable" : "read-protected") + ", " + writeable +
           "): writing another value over it would spoil that key.";
}

std::string pem_file_note(const Bytes& data, std::size_t expected, const std::string& taker) {
    static const std::string kPemStart = "-----BEGIN";
    // Blanks and line ends before the marker are skipped. For empty or all-blank data `first` is
    // the end, and the length test below returns "".
    const auto first = std::find_if(data.begin(), data.end(), [](std::uint8_t b) {
        return b != ' ' && b != '\t' && b != '\r' && b != '\n';
    });
    // The length must be tested first, since std::equal reads as many bytes from `first` as the
    // marker has, ten, whatever is left in the data.
    if (static_cast<std::size_t>(data.end() - first) < kPemStart.size() ||
        !std::equal(kPemStart.begin(), kPemStart.end(), first)) {
        return "";
    }
    std::string note =
        "\nThe key file looks like a PEM file (it begins with \"-----BEGIN\"), but " + taker +
        " takes " + std::to_string(expected) + " bytes (" + std::to_string(8 * expected) +
        " bits) of raw binary key data.";
    if (taker.find("DIGEST") != std::string::npos) {
        note += " To burn the digest of a public key, give the PEM file to burn-key-digest.";
    }
    return note;
}

void wrong_key_size(const Bytes& data, std::size_t expected, const std::string& taker) {
    throw FatalError("Incorrect key file size " + std::to_string(data.size()) +
                     ". Key file must be " + std::to_string(expected) + " bytes (" +
                     std::to_string(8 * expected) + " bits) of raw binary key data." +
                     pem_file_note(data, expected, taker));
}

void print_key_protection_notes(const KovaEfusesBase& efuses, bool no_write_protect,
                                bool no_read_protect) {
    if (no_write_protect) efuses.narrate("Keys will remain writeable (due to --no-write-protect).");
    if (no_read_protect) efuses.narrate("Keys will remain readable (due to --no-read-protect).");
}

bool burn_keys(KovaEfusesBase& efuses, StagedDataGuard& guard) {
    // A burn left for the end of the batch has not happened yet, so "Successful." must not be
    // printed for it.
    if (!burn_staged(efuses, guard)) return false;
    log::print_text("Successful.");
    return true;
}

}  // namespace orvex
