#pragma once

#include <string>

#include "sign/key_file.h"

namespace orvex {

struct ManifestKey;

// Where a key entry's data comes from, as the table shows it: ", key from FILE", ", digest of
// FILE", ", generated key", or "" for an entry that asks only for the purpose.
std::string key_source_text(const ManifestKey& key);

// A key made for each board (`generate: true`) is applied only with its bytes in memory, which
// `provision` gives it together with a record of its fingerprint and escrow copy. Without them
// (apply-config) the entry is refused: a key nobody could check or recover is not burned.
// Empty, or the refusal of such an entry.
std::string missing_generated_key(const ManifestKey& key);

// The key data of an entry: its key or public-key file read (FatalError naming a missing one),
// or a copy of its generated key's bytes (FatalError when it has none).
sign::KeyFile key_data(const ManifestKey& key);

}  // namespace orvex
