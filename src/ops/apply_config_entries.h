#pragma once

// The entries of a manifest on their way to the chip, as apply-config stages, shows and checks
// them.
#include <functional>
#include <string>
#include <vector>

#include "efuse/bit_string.h"
#include "efuse/model/efuse_value.h"

namespace orvex {

class EfuseFieldBase;
class KovaEfusesBase;

namespace manifest_entries {

// Bits one entry adds to a field.
struct Touched {
    EfuseFieldBase* field;
    BitString bits;
};

// One entry of the manifest on its way to the chip.
struct Entry {
    std::string label;
    int line = 0;
    std::string current;  // as the table shows it
    std::string wanted;
    std::function<void()> stage;      // the single command's staging
    EfuseFieldBase* field = nullptr;  // a field entry: its field and value
    BitString value;
    EfuseValue checked;  // a field entry's value as burn-efuse takes it, converted once
    std::vector<Touched> touched;
    bool unchanged = false;
    std::string key_block;  // a key entry: the block it names
    // The field a key or the custom MAC goes into: two entries must not share its bits.
    const EfuseFieldBase* claims = nullptr;
};

// A refusal's text for a key entry: the bits a value "will be" are key bits, never shown.
std::string without_key_bits(std::string text);
// A refusal's text on one line: each of its lines without the blanks around it, joined by blanks.
std::string trimmed(const std::string& text);
// Protection registers take the bits to add; every other field states its whole value.
bool holds(const EfuseFieldBase& field, const BitString& value);
// Every block's pending bits.
std::vector<BitString> pending_bits(const KovaEfusesBase& efuses);
// The fields whose pending bits grew from `before`, with the bits now pending in them.
std::vector<Touched> touched_fields(KovaEfusesBase& efuses, const std::vector<BitString>& before);

// The table of every entry's current and new value.
void show_table(const std::vector<Entry>& entries, const std::string& name);
// Every entry against what the chip reads after the burn; a FatalError naming the mismatches.
void verify(const std::vector<Entry>& entries, const std::string& name);

}  // namespace manifest_entries
}  // namespace orvex
