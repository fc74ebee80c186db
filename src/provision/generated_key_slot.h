#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where a generated key goes on the chip, and whether a block holds the key a record names.
namespace orvex {
class KovaEfusesBase;
struct KeyCommandsTraits;
struct ManifestKey;
}  // namespace orvex

namespace orvex::provision {

// The number of bytes the key of a `generate: true` entry takes on this chip: what its `file`
// would hold (32 bytes; 64 for a 512-bit purpose, split over two blocks; 16 for a half block; 24
// under a 3/4 coding scheme). FatalError for an entry that takes no random key: a missing or
// unknown purpose, a public-key digest, an ECDSA private key, a block that takes no key.
std::size_t generated_key_size(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                               const ManifestKey& key);

enum class HeldKey {
    matches,     // the blocks hold the key with that fingerprint
    differs,     // they hold other bits (or none)
    unreadable,  // a block is read-protected: nothing can be compared
};

// The key the blocks hold, as the chip was last read, taken back as burn-key was given it: the
// bytes burn-key placed there with its byte reversal undone (a 512-bit key from `blocks[0]` and
// `blocks[1]`, in that order, each half reversed on its own). `blocks` are the names the manifest
// gives (for the classic chip the name that says how the key was treated); `purpose` is the
// entry's. Nothing when a block is read-protected. The caller wipes the bytes.
std::optional<std::vector<std::uint8_t>> key_in_blocks(KovaEfusesBase& efuses,
                                                       const KeyCommandsTraits& traits,
                                                       const std::vector<std::string>& blocks,
                                                       const std::string& purpose);

// Whether the key blocks hold the key whose fingerprint a record has: the SHA-256 of
// key_in_blocks compared (the bytes wiped after).
HeldKey held_key(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                 const std::vector<std::string>& blocks, const std::string& purpose,
                 std::string_view fingerprint);

}  // namespace orvex::provision
