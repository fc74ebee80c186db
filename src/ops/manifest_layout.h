#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvex {

class EfuseFieldBase;
class KovaEfusesBase;
struct KeyCommandsTraits;

// One place a key can go, as the `keys` part of a manifest names it: the entry's label, the
// block name burn-key takes, the field that holds the key and, where the chip has one, the field
// that holds its purpose.
struct KeySlot {
    std::string label;
    std::string block;
    EfuseFieldBase* key_field = nullptr;
    EfuseFieldBase* purpose_field = nullptr;
    std::string purpose;         // what the slot holds now (empty on chips without purposes)
    bool digest = false;         // the purpose is a public-key digest
    bool in_use = false;         // holds a key, a purpose other than USER or a protection
    bool digest_or_key = false;  // takes a key or a public key's digest alike
};

// Which of a chip's eFuses a manifest holds and where: named fields under `fields`, keys (with
// their purposes) under `keys`, the custom MAC as `custom_mac`. Factory data (identity,
// calibration, the factory MAC, fields outside BLOCK0 that share their block) and calculated
// values are not part of a manifest.
class ManifestLayout {
  public:
    ManifestLayout(KovaEfusesBase& efuses, const KeyCommandsTraits* traits);

    bool is_manifest_field(const EfuseFieldBase& field) const;
    // The key slots in block order.
    const std::vector<KeySlot>& key_slots() const { return slots_; }
    // The custom MAC field, when the chip has one.
    EfuseFieldBase* custom_mac() const { return custom_mac_; }

  private:
    void add_purpose_block_slots(const KeyCommandsTraits& traits);
    void add_half_block_slots(const KeyCommandsTraits& traits);
    void add_classic_slots(const KeyCommandsTraits& traits);
    void add_slot(KeySlot slot);

    KovaEfusesBase& efuses_;
    std::vector<KeySlot> slots_;
    std::set<const EfuseFieldBase*> key_fields_;  // key, purpose and key-length fields
    EfuseFieldBase* custom_mac_ = nullptr;
};

}  // namespace orvex
