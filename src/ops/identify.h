#pragma once

#include <optional>
#include <string>

namespace orvex {

class KovaEfusesBase;

namespace commands {

// What tells a board apart from another, and its security state, read from its eFuses through
// the fields its chip's description names.
struct BoardIdentity {
    std::string chip;      // display name
    std::string revision;  // "v0.4"
    std::string factory_mac;
    std::optional<std::string> unique_id;  // hexadecimal, lowest address first; absent: none
    bool flash_encryption = false;
    bool secure_boot = false;
    std::string download_mode;  // "enabled", "secure" or "disabled"

    // Factory MAC and unique id all zero: the board cannot be told apart from another.
    bool blank() const;
};

BoardIdentity read_identity(KovaEfusesBase& efuses);
// The identity of a board that has one; FatalError (exit 2) for a blank one.
BoardIdentity require_identity(KovaEfusesBase& efuses);

// Prints the identity as text or, with format "json", as a JSON object. With `require`, a blank
// board is refused (FatalError) after printing.
void identify(KovaEfusesBase& efuses, const std::string& format, bool require);

}  // namespace commands
}  // namespace orvex
