#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ops/manifest_reader.h"
#include "provision/attempt_record.h"
#include "provision/escrow.h"
#include "provision/generated_key.h"

namespace orvex {
class KovaEfusesBase;
struct KeyCommandsTraits;
}  // namespace orvex

// The keys a board gets of its own (`generate: true`): made for it in memory, sealed to the
// escrow certificate, named in the attempt's first record by block, purpose and fingerprint, and
// handed to the manifest's application as bytes in memory. A 512-bit key's second block is chosen
// here and named in the record too, right after its key (purpose the second half's, no
// fingerprint), so that a burn cut between the two halves can be told. Blocks that already hold
// the key of an attempt that was cut are finished with that key, once its fingerprint matches the
// record's.
namespace orvex::provision {

class BoardKeys {
  public:
    // Every generated key entry checked before anything is reserved or burned: its size on this
    // chip and its escrow certificate (loaded now). Problems at their lines.
    BoardKeys(Manifest& manifest, KovaEfusesBase& efuses, const KeyCommandsTraits* traits,
              std::vector<ManifestProblem>& problems);
    BoardKeys(const BoardKeys&) = delete;
    BoardKeys& operator=(const BoardKeys&) = delete;
    ~BoardKeys();

    // Makes the keys of the board: a new one for empty blocks; for blocks that hold data, the
    // key the board's latest record names, taken back from the blocks when its fingerprint
    // matches (FatalError otherwise, and when only one half of a 512-bit key is on the chip:
    // nothing is burned). The entries get their bytes and second blocks, `record` the keys'
    // blocks, fingerprints and escrow blobs.
    void make(const std::vector<StoredRecord>& earlier, AttemptRecord& record);

    // The fingerprint of the key an entry's block received (empty: not a generated key).
    std::string fingerprint(const std::string& block) const;
    // The block the second half of the 512-bit key of an entry's block goes to (empty: none).
    std::string second_block(const std::string& block) const;

  private:
    struct Slot {
        ManifestKey* key = nullptr;
        std::string block{};  // the name of the key's (first) block
        std::size_t size = 0;
        bool two_blocks = false;  // a 512-bit key
        std::optional<EscrowRecipient> escrow{};
        std::optional<GeneratedKey> made{};  // new, or a cut attempt's taken back from its blocks
        std::string second_block{};
        std::string fingerprint{};
        std::string escrow_blob{};
    };
    // What the board's latest record naming a key for a slot's block says of it.
    struct Recorded {
        std::string fingerprint;
        std::string second_block;  // a 512-bit key's, when the record names it
        std::string escrow_blob;
    };
    std::optional<Recorded> recorded_key(const Slot& slot,
                                         const std::vector<StoredRecord>& earlier) const;
    void make_new(Slot& slot, const std::vector<std::string>& taken);
    void take_back(Slot& slot, const std::optional<Recorded>& recorded);
    bool holds_data(const std::string& block) const;

    KovaEfusesBase& efuses_;
    const KeyCommandsTraits* traits_;
    std::vector<std::string> named_blocks_;  // every key block the manifest names
    std::vector<Slot> slots_;
};

}  // namespace orvex::provision
