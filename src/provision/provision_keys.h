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
// handed to the manifest's application as bytes in memory. A block that already holds the key of
// an attempt that was cut is finished with that key, once its fingerprint matches the record's.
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

    // Makes the keys of the board: a new one for an empty block; for a block that holds data,
    // the key the board's earlier records name, taken back from the block when its fingerprint
    // matches (FatalError otherwise: nothing is burned). The entries get their bytes, `record`
    // the keys' fingerprints and escrow blobs.
    void make(const std::vector<StoredRecord>& earlier, AttemptRecord& record);

    // The fingerprint of the key an entry's block received (empty: not a generated key).
    std::string fingerprint(const std::string& block) const;

  private:
    struct Slot {
        ManifestKey* key = nullptr;
        std::size_t size = 0;
        std::optional<EscrowRecipient> escrow{};
        std::optional<GeneratedKey> made{};
        std::vector<std::uint8_t> taken_back{};  // a cut attempt's key read from its block
        std::string fingerprint{};
        std::string escrow_blob{};
    };
    void take_back(Slot& slot, const std::vector<StoredRecord>& earlier);

    KovaEfusesBase& efuses_;
    const KeyCommandsTraits* traits_;
    std::vector<Slot> slots_;
};

}  // namespace orvex::provision
