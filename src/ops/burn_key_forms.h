#pragma once

#include <string>
#include <vector>

#include "ops/burn_key.h"
#include "sign/key_file.h"

// burn-key and burn-key-digest of the chips without key-purpose fields.
namespace orvex {

// One key block used whole or in halves: the purpose picks the target field. One or two keys.
void burn_key_half_block(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                         KeyEntries entries, const KeyBurnOptions& options);
// The first 128 bits of the public key's digest into the upper half.
void burn_key_digest_half_block(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                                const sign::KeyFile& keyfile, const KeyBurnOptions& options);

// The classic chip: each key into the block it names, treated as the name says.
void burn_key_classic(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                      const std::vector<std::string>& blocks,
                      const std::vector<sign::KeyFile>& keyfiles, bool no_protect_key,
                      bool show_sensitive_info);
// The digest of a public key into the chip's digest block (no coding scheme, recent revisions).
void burn_key_digest_classic(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                             const sign::KeyFile& keyfile, bool no_protect_key,
                             bool show_sensitive_info);

}  // namespace orvex
