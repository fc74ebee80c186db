#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "efuse/bit_string.h"
#include "efuse/model/efuse_value.h"
#include "ops/manifest_reader.h"

namespace orvex {

class EfuseBlockBase;
class EfuseFieldBase;
class KovaEfusesBase;
struct KeyCommandsTraits;

// Bits one entry adds to a field.
struct TouchedField {
    EfuseFieldBase* field;
    BitString bits;
};

// One entry of a manifest, checked against the chip as the single command that burns it would
// check it, and staged through that command's staging.
struct ManifestEntry {
    std::string label;
    int line = 0;
    std::string current;  // as the table shows it
    std::string wanted;
    std::function<void()> stage;      // the single command's staging
    EfuseFieldBase* field = nullptr;  // a field entry: its field and value
    BitString value;
    EfuseValue checked;  // a field entry's new value as burn-efuse takes it, converted once
    std::vector<TouchedField> touched;
    bool unchanged = false;
    std::string key_block;  // a key entry: the block it names
    // The field a key or the custom MAC goes into: two entries must not share its bits.
    const EfuseFieldBase* claims = nullptr;
    std::optional<ManifestKey> key;           // a key entry as the manifest gives it
    EfuseFieldBase* key_field = nullptr;      // a key entry: the field its key goes into
    EfuseFieldBase* purpose_field = nullptr;  // ... and its block's key-purpose field
    bool compared = true;  // false: a key that holds its purpose but cannot be compared
    std::string refusal;   // why the entry was refused (also one of the problems), else empty
};

// A purpose that burn-key spreads over two key blocks.
bool is_multiblock(const KeyCommandsTraits& traits, const std::string& purpose);

// The field a key of this purpose goes into: a half of the block on a chip that splits it,
// else the field named like the block.
EfuseFieldBase& key_field(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                          const EfuseBlockBase& block, const std::string& purpose);

// Protection registers take the bits to add; every other field states its whole value.
bool holds(const EfuseFieldBase& field, const BitString& value);

// The entries of one manifest on one chip: apply-config burns them, verify-config compares the
// board with them. Every refusal is a problem at its line. The checks and the staging run inside
// a staging scope of the set, so they tell nothing.
class ManifestEntries {
  public:
    explicit ManifestEntries(KovaEfusesBase& efuses);

    // Another chip family is a problem of the whole manifest.
    void check_family(const Manifest& manifest);
    // Every entry through its command's checks (no staging yet), then two entries that write
    // the same bits.
    void add(const Manifest& manifest);
    // Stages every entry that changes something, in manifest order, each through its command's
    // staging; a refusal is a problem of that entry and leaves the pending data as it was before.
    void stage_all();
    // The checks the burn cycle makes on each block's pending data (coding scheme, protections),
    // made now on a copy so that their refusals are problems of the check.
    void check_blocks();

    std::vector<ManifestEntry>& entries() { return entries_; }
    std::vector<ManifestProblem>& problems() { return problems_; }

  private:
    static ManifestEntry new_entry(const std::string& label, int line, const std::string& wanted);
    void refused(ManifestEntry& entry, const std::string& text);
    void add_field(const ManifestValue& value);
    void add_key(const ManifestKey& key);
    void add_custom_mac(const ManifestValue& value);
    void check_claims();
    std::function<void()> key_staging(const KeyCommandsTraits& traits, const ManifestKey& key);
    std::vector<std::string> blocks_of_other_keys() const;
    void note_second_block(ManifestEntry& entry) const;
    int first_line_in(int block_id) const;

    KovaEfusesBase& efuses_;
    std::vector<ManifestProblem> problems_;
    std::vector<ManifestEntry> entries_;
    std::vector<std::string> named_key_blocks_;
};

}  // namespace orvex
