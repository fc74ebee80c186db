#pragma once

#include <string>
#include <vector>

#include "ops/burn_key.h"
#include "sign/key_file.h"

// burn-key and burn-key-digest of the chips without key-purpose fields. Each stage_ function is
// the command's staging (told through the set; a staging scope keeps that quiet, and a refusal
// may leave part staged: callers keep a StagedDataGuard); the command stages and burns.
namespace orvex {

// One key block used whole or in halves: the purpose picks the target field. One or two keys.
void stage_half_block_keys(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                           const KeyEntries& entries, const KeyBurnOptions& options);
void burn_key_half_block(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                         const KeyEntries& entries, const KeyBurnOptions& options);
// The first 128 bits of the public key's digest into the upper half.
void stage_half_block_digest(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                             const sign::KeyFile& keyfile, const KeyBurnOptions& options);
void burn_key_digest_half_block(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                                const sign::KeyFile& keyfile, const KeyBurnOptions& options);

// The classic chip: each key into the block it names, treated as the name says.
void stage_classic_keys(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                        const std::vector<std::string>& blocks,
                        const std::vector<sign::KeyFile>& keyfiles, bool no_protect_key,
                        bool show_sensitive_info);
void burn_key_classic(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                      const std::vector<std::string>& blocks,
                      const std::vector<sign::KeyFile>& keyfiles, bool no_protect_key,
                      bool show_sensitive_info);
// The digest of a public key into the chip's digest block (no coding scheme, recent revisions).
void stage_classic_digest(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                          const sign::KeyFile& keyfile, bool no_protect_key,
                          bool show_sensitive_info);
void burn_key_digest_classic(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                             const sign::KeyFile& keyfile, bool no_protect_key,
                             bool show_sensitive_info);

}  // namespace orvex
