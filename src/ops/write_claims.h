#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace orvex {

class EfuseFieldBase;
class KovaEfusesBase;
struct KeyCommandsTraits;

// The rule that keeps one burn from ORing two values into the same bits: each request of a burn
// (a command of the line, an entry of a manifest) says which bits it writes, and two requests
// that write some of the same bits are refused before anything is staged. The chip would hold
// neither value, but the OR of both.

// A run of bits that one request writes.
struct WriteClaim {
    int block = 0;
    int first_bit = 0;
    int bit_count = 0;
    std::string what;  // what the bits are, as a message names them: "BLOCK_KEY1", "KEY_PURPOSE_1"
};

// The bits of a field. None for a calculated field, nor for a protection register: it takes the
// bits to add, so two requests may each add theirs.
std::optional<WriteClaim> field_claim(const EfuseFieldBase& field);

bool claims_overlap(const WriteClaim& a, const WriteClaim& b);

// Two requests that write some of the same bits: their indexes and the claims that meet.
struct ClaimClash {
    std::size_t earlier;
    std::size_t later;
    std::string earlier_what;
    std::string later_what;
};

// For each request that writes bits an earlier one writes, the first such earlier request.
std::vector<ClaimClash> find_claim_clashes(const std::vector<std::vector<WriteClaim>>& requests);

// What the burn commands would write, from their arguments alone, before anything is staged. A
// name that names nothing claims nothing: the command refuses it itself when it runs.
std::vector<WriteClaim> field_claims(KovaEfusesBase& efuses, const std::vector<std::string>& names);
// burn-block-data: the bytes each file fills, from the offset (without one, the whole block).
std::vector<WriteClaim> block_data_claims(KovaEfusesBase& efuses,
                                          const std::vector<std::string>& blocks,
                                          const std::vector<std::size_t>& sizes, long long offset);
std::vector<WriteClaim> bit_claims(KovaEfusesBase& efuses, const std::string& block,
                                   const std::vector<long long>& bits);
// burn-key and burn-key-digest: each key's field and key-purpose field, and for a 512-bit key
// also the block its second half goes to (the next free key block, as burn-key chooses it).
// On the classic chip `purposes` is empty.
std::vector<WriteClaim> key_claims(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                                   const std::vector<std::string>& blocks,
                                   const std::vector<std::string>& purposes);
// burn-key-digest of the chips that take one public key: the field its digest goes to.
std::vector<WriteClaim> one_digest_claims(KovaEfusesBase& efuses, const KeyCommandsTraits& traits);

}  // namespace orvex
