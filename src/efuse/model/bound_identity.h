#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "efuse/bit_string.h"
#include "link/chip_link.h"

namespace orvex {

class EfuseFieldBase;
class KovaEfusesBase;

// Another board answered where the eFuse set's own board was: nothing more is written to it.
// Before a burn began it refuses the burn (exit code 2); once burning began the burn fails with
// it (exit code 3, with the account of what was sent).
class OtherBoardAnswered : public FatalError {
  public:
    using FatalError::FatalError;
};

// The identity of the board an eFuse set was read from: the bits of the identity fields its
// chip's description names (factory MAC, unique id), as the set read them at connect. A board
// read again shows the same bits, or it is another board. A burn may add bits to these fields
// (a blank board given its MAC): those it was asked to burn are allowed.
class BoundIdentity {
  public:
    // From the set's blocks as read; fields the chip does not define are left out.
    explicit BoundIdentity(KovaEfusesBase& set);

    // The pending bits of the identity fields, which the burn about to begin may add.
    void allow_pending_bits();
    // Reads the identity's own registers from `link`, past anything it read ahead, and compares.
    // OtherBoardAnswered naming both boards when they differ; `outcome` ends its message ("Nothing
    // was burned."). A link in secure download mode cannot read eFuses: only its chip family is
    // compared.
    void check(KOVALoader& link, const std::string& outcome) const;

    // "factory MAC aa:bb:cc:dd:ee:ff, unique id 0011..." from bits of the identity fields.
    std::string text(const std::vector<BitString>& bits) const;

  private:
    struct Part {
        const EfuseFieldBase* field;
        std::string label;
        bool mac;  // shown as a MAC address, else in hexadecimal
        BitString bound;
        BitString may_gain;
    };
    std::vector<BitString> read_from(KOVALoader& link) const;

    std::string chip_name_;
    std::vector<Part> parts_;
};

}  // namespace orvex
