/*
 * Holds the steps that key-burning commands share: showing key bytes, staging them, reporting a
 * wrong length and running the burn. The same `show_sensitive_info` choice governs both the
 * printed bytes and whether the block hides its data.
 */
#include "ops/key_burn_output.h"

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/text_format.h"
#include "ops/burn_staging.h"

namespace orvex {

std::string shown_key_bytes(const Bytes& data, bool show_sensitive_info) {
    std::string out = "-> [";
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i != 0) out += ' ';
        out += show_sensitive_info ? text::hex(data[i], 2) : "??";
    }
    return out + "]";
}

void save_key_data(EfuseFieldBase& field, const Bytes& data, bool show_sensitive_info) {
    // Set before the save, so that a message raised by the save itself already finds the block
    // hiding its data.
    if (!show_sensitive_info) field.parent_block().hides_data = true;
    field.save(data);
}

void wrong_key_size(std::size_t length, std::size_t expected) {
    throw FatalError("Incorrect key file size " + std::to_string(length) + ". Key file must be " +
                     std::to_string(expected) + " bytes (" + std::to_string(8 * expected) +
                     " bits) of raw binary key data.");
}

void print_key_protection_notes(bool no_write_protect, bool no_read_protect) {
    if (no_write_protect)
        log::print_text("Keys will remain writeable (due to --no-write-protect).");
    if (no_read_protect) log::print_text("Keys will remain readable (due to --no-read-protect).");
}

bool burn_keys(KovaEfusesBase& efuses, StagedDataGuard& guard) {
    // A false result goes straight to the caller without the success message, as nothing has been
    // burned yet.
    if (!burn_staged(efuses, guard)) return false;
    log::print_text("Successful.");
    return true;
}

}  // namespace orvex
