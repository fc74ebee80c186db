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
// shows key bits. A refusal of a field that already holds a key starts with a line of its own
// saying what the field holds (held_key_line).
void save_key_data(EfuseFieldBase& field, const Bytes& data, bool show_sensitive_info,
                   const std::string& asked_purpose = "");

// What a key field already holds, when it holds a key (read-protected, or readable with bits
// set): its block's key purpose, its protections, and that writing over it would spoil the key.
// Empty for an empty field.
std::string held_key_line(EfuseFieldBase& field, const std::string& asked_purpose);

// The failure for key data of the wrong length. `taker` is what the data is for (a purpose, or
// the block); a PEM file, where raw key bytes are expected, is named as such.
[[noreturn]] void wrong_key_size(const Bytes& data, std::size_t expected, const std::string& taker);

// "" or, for data that looks like a PEM file, a line saying so and what `taker` takes.
std::string pem_file_note(const Bytes& data, std::size_t expected, const std::string& taker);

// The notes after the last key of burn-key and burn-key-digest (narrated through the set).
void print_key_protection_notes(const KovaEfusesBase& efuses, bool no_write_protect,
                                bool no_read_protect);

// Burns what the command staged (batch test included) and prints "Successful."; false when the
// burn is left for the end of the batch.
bool burn_keys(KovaEfusesBase& efuses, StagedDataGuard& guard);

}  // namespace orvex
