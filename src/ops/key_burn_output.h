#pragma once

#include <string>

#include "efuse/bit_string.h"

namespace orvex {

class EfuseFieldBase;
class KovaEfusesBase;
class StagedDataGuard;

// Key bytes as burn-key shows them: "-> [" + two hexadecimal digits per byte, or "??" per byte
// unless sensitive data may be shown + "]".
std::string shown_key_bytes(const Bytes& data, bool show_sensitive_info);

// Stages key data (address order) in its field. Unless sensitive data may be shown, the field's
// block hides its data from then on, so that no later message (a refused change, the burn log)
// shows key bits.
void save_key_data(EfuseFieldBase& field, const Bytes& data, bool show_sensitive_info);

// The failure for key data of the wrong length.
[[noreturn]] void wrong_key_size(std::size_t length, std::size_t expected);

// The notes after the last key of burn-key and burn-key-digest.
void print_key_protection_notes(bool no_write_protect, bool no_read_protect);

// Burns what the command staged (batch test included) and prints "Successful."; false when the
// burn is left for the end of the batch.
bool burn_keys(KovaEfusesBase& efuses, StagedDataGuard& guard);

}  // namespace orvex
