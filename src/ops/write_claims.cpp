/*
 * Works out which bits a burn request would write, as runs of bits within a block, and finds
 * requests whose runs meet. Each request's arguments go through the function for its kind of
 * command, and the resulting lists go together to find_claim_clashes, which compares them pair by
 * pair. Claims for named fields and keys rest on field_claim, while those for block data and
 * single bits are computed from the block's length. Names that resolve to nothing add no claim.
 * All positions are bit numbers counted from the start of the block.
 */
#include "ops/write_claims.h"

#include <algorithm>

#include "core/fatal_error.h"
#include "efuse/keys/key_commands_traits.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/key_blocks.h"

namespace orvex {
namespace {

// The id found for the name is used as the position in efuses.blocks. The pointer stays owned by
// efuses; it is null for an unknown name, which callers must test.
EfuseBlockBase* block_named(KovaEfusesBase& efuses, const std::string& name) {
    const std::optional<int> id = efuses.get_index_block_by_name(name);
    return id ? efuses.blocks.at(static_cast<std::size_t>(*id)).get() : nullptr;
}

// Adds nothing when the field is missing or field_claim gives none. A non-empty `what` replaces
// the field's name in messages.
void add_field(KovaEfusesBase& efuses, const std::string& name, std::vector<WriteClaim>& out,
               const std::string& what = "") {
    const EfuseFieldBase* field = efuses.find_field(name);
    if (field == nullptr) return;
    std::optional<WriteClaim> claim = field_claim(*field);
    if (!claim) return;
    if (!what.empty()) claim->what = what;
    out.push_back(std::move(*claim));
}

// The key's bits are looked up as a field with the block's own name. Only that claim takes `what`;
// the purpose field keeps its own name.
void add_key_block(KovaEfusesBase& efuses, const EfuseBlockBase& block,
                   std::vector<WriteClaim>& out, const std::string& what = "") {
    add_field(efuses, block.name, out, what);
    if (block.key_purpose_name) add_field(efuses, *block.key_purpose_name, out);
}

// A purpose takes 512 bits when its row is of the virtual kind; without a purpose table or a row
// it counts as an ordinary key.
bool is_512_bit(const KeyCommandsTraits& traits, const std::string& purpose) {
    const KeyPurpose* row = traits.purposes ? traits.purposes->find(purpose) : nullptr;
    return row != nullptr && row->kind == PurposeKind::virtual_;
}

// The blocks burn-key gives the second halves of 512-bit keys, found by its own split (which
// needs the key data only for its length).
void add_second_halves(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                       const std::vector<std::string>& blocks,
                       const std::vector<std::string>& purposes, std::vector<WriteClaim>& out) {
    KeyEntries entries{blocks, {}, purposes};
    bool any = false;
    for (const std::string& purpose : purposes) {
        const bool whole = is_512_bit(traits, purpose);
        any = any || whole;
        // Zero bytes stand in for the key, 64 for a 512-bit purpose and 32 otherwise, one entry
        // for each purpose so that the lists stay parallel.
        entries.datafiles.push_back({"", Bytes(whole ? 64 : 32, 0)});
    }
    if (!any) return;
    // The loop runs over the caller's purposes because `entries` is replaced by the result of each
    // split.
    for (const std::string& purpose : purposes) {
        if (!is_512_bit(traits, purpose)) continue;
        try {
            entries = _split_multiblock_key(efuses, std::move(entries), purpose);
        } catch (const FatalError&) {
            // The blocks the caller named are already claimed by key_claims, so leaving here drops
            // only the second halves.
            return;  // no second block: burn-key refuses it itself
        }
    }
    std::vector<std::string> second_halves;
    for (const std::string& purpose : purposes) {
        if (is_512_bit(traits, purpose)) second_halves.push_back(multiblock_halves(purpose).second);
    }
    for (std::size_t i = 0; i < entries.block_names.size(); ++i) {
        const std::string& name = entries.block_names[i];
        // Both tests are needed: the purpose marks a second half, and a block the caller named
        // itself has its claim already.
        const bool second = std::find(second_halves.begin(), second_halves.end(),
                                      entries.keypurposes[i]) != second_halves.end() &&
                            std::find(blocks.begin(), blocks.end(), name) == blocks.end();
        const EfuseBlockBase* block = second ? block_named(efuses, name) : nullptr;
        if (block == nullptr) continue;
        add_key_block(efuses, *block, out, block->name + " as the second half of its 512-bit key");
    }
}

}  // namespace

std::optional<WriteClaim> field_claim(const EfuseFieldBase& field) {
    if (field.is_field_calculated() || !field.word || !field.pos) return std::nullopt;
    if (field.protection_register) return std::nullopt;
    // The register word and the bit within it become one bit number: word 2, position 5 is bit 32
    // * 2 + 5 = 69.
    return WriteClaim{field.block, 32 * *field.word + *field.pos, field.bit_len, field.name};
}

bool claims_overlap(const WriteClaim& a, const WriteClaim& b) {
    // Each run excludes its end, so neighbours don't overlap: bits 0 to 7 and 8 to 15 fail the
    // test because 8 < 0 + 8 is false.
    return a.block == b.block && a.first_bit < b.first_bit + b.bit_count &&
           b.first_bit < a.first_bit + a.bit_count;
}

std::vector<ClaimClash> find_claim_clashes(const std::vector<std::vector<WriteClaim>>& requests) {
    std::vector<ClaimClash> clashes;
    for (std::size_t later = 0; later < requests.size(); ++later) {
        // The lambda's return leaves all three inner loops at once, so a later request yields at
        // most one clash. With the earlier index outermost, that clash has the lowest index: if
        // requests 0, 1 and 2 write the same bit, the result is (0, 1) and (0, 2).
        [&] {
            for (std::size_t earlier = 0; earlier < later; ++earlier) {
                for (const WriteClaim& b : requests[later]) {
                    for (const WriteClaim& a : requests[earlier]) {
                        if (!claims_overlap(a, b)) continue;
                        clashes.push_back({earlier, later, a.what, b.what});
                        return;
                    }
                }
            }
        }();
    }
    return clashes;
}

std::vector<WriteClaim> field_claims(KovaEfusesBase& efuses,
                                     const std::vector<std::string>& names) {
    std::vector<WriteClaim> out;
    for (const std::string& name : names) {
        // The try is inside the loop so that a name that fails costs only its own claim.
        try {
            const std::optional<WriteClaim> claim = field_claim(efuses[name]);
            if (claim) out.push_back(*claim);
        } catch (const std::exception&) {
            // not a field: burn-efuse names it itself
        }
    }
    return out;
}

std::vector<WriteClaim> block_data_claims(KovaEfusesBase& efuses,
                                          const std::vector<std::string>& blocks,
                                          const std::vector<std::size_t>& sizes, long long offset) {
    std::vector<WriteClaim> out;
    for (std::size_t i = 0; i < blocks.size() && i < sizes.size(); ++i) {
        const EfuseBlockBase* block = block_named(efuses, blocks[i]);
        if (block == nullptr) continue;
        const long long length = 8LL * block->get_block_len();
        // With offset 4 and an 8-byte file in a 32-byte block, the run goes from bit 32 to bit 96.
        // An offset past the end makes both limits equal to the length, and nothing is claimed.
        // Without a positive offset the file's size plays no part.
        const long long from = offset > 0 ? std::min(8 * offset, length) : 0;
        const long long to =
            offset > 0 ? std::min(from + 8 * static_cast<long long>(sizes[i]), length) : length;
        if (to > from) {
            out.push_back(
                {block->id, static_cast<int>(from), static_cast<int>(to - from), block->name});
        }
    }
    return out;
}

std::vector<WriteClaim> bit_claims(KovaEfusesBase& efuses, const std::string& block_name,
                                   const std::vector<long long>& bits) {
    std::vector<WriteClaim> out;
    const EfuseBlockBase* block = block_named(efuses, block_name);
    if (block == nullptr) return out;
    for (long long bit : bits) {
        // The range is checked in long long, before the cast to int could change the number.
        if (bit < 0 || bit >= 8LL * block->get_block_len()) continue;
        out.push_back({block->id, static_cast<int>(bit), 1,
                       "bit " + std::to_string(bit) + " of " + block->name});
    }
    return out;
}

std::vector<WriteClaim> key_claims(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                                   const std::vector<std::string>& blocks,
                                   const std::vector<std::string>& purposes) {
    std::vector<WriteClaim> out;
    // Here the purposes choose the fields and `blocks` is not read: the lower or upper purpose
    // claims its half, any other the whole block. A lower and an upper key can therefore share a
    // block without a clash, provided their fields don't overlap.
    if (traits.form == KeyBurnForm::half_block && traits.half_block != nullptr) {
        const HalfBlockKeys& halves = *traits.half_block;
        for (const std::string& purpose : purposes) {
            add_field(efuses,
                      std::string(purpose == halves.lower_purpose   ? halves.lower_field
                                  : purpose == halves.upper_purpose ? halves.upper_field
                                                                    : halves.whole_block_field),
                      out);
        }
        return out;
    }
    for (const std::string& name : blocks) {
        if (const EfuseBlockBase* block = block_named(efuses, name)) {
            add_key_block(efuses, *block, out);
        }
    }
    // The split pairs blocks with purposes by index, so lists of unequal length, such as blocks
    // with no purposes, skip it.
    if (traits.form == KeyBurnForm::key_purpose_blocks && blocks.size() == purposes.size()) {
        add_second_halves(efuses, traits, blocks, purposes, out);
    }
    return out;
}

std::vector<WriteClaim> one_digest_claims(KovaEfusesBase& efuses, const KeyCommandsTraits& traits) {
    std::vector<WriteClaim> out;
    if (traits.half_block != nullptr)
        add_field(efuses, std::string(traits.half_block->upper_field), out);
    if (traits.classic != nullptr)
        add_field(efuses, std::string(traits.classic->digest_field), out);
    return out;
}

}  // namespace orvex
