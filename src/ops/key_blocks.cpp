/*
 * Turns requested keys into entries that each fit one key block, without staging anything itself.
 * _adjust_key_data_for_blocks drives the work: it splits XTS-AES-256 keys, then replaces ECDSA key
 * files by raw bytes, sending P-384 keys through the same split. The split asks
 * _get_next_key_block for a second block, which judges blocks by the bits read from the chip, so
 * blocks that are merely planned must be passed in by name. The three lists of KeyEntries are
 * matched by index and have to grow together.
 */
#include "ops/key_blocks.h"

#include <algorithm>
#include <string_view>

#include "core/fatal_error.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/util.h"
#include "ops/burn_staging.h"
#include "ops/key_burn_output.h"
#include "sign/ecdsa_signing_key.h"

namespace orvex {
namespace {

constexpr std::size_t kKeyBlockBytes = 32;

// The order is that of efuses.blocks, which the search for the next free block follows. The
// pointers stay owned by `efuses`.
std::vector<EfuseBlockBase*> key_blocks(KovaEfusesBase& efuses) {
    std::vector<EfuseBlockBase*> out;
    for (const auto& block : efuses.blocks) {
        if (block->key_purpose_name) out.push_back(block.get());
    }
    return out;
}

bool names_block(const EfuseBlockBase& block, const std::string& name) {
    return block.name == name ||
           std::find(block.alias.begin(), block.alias.end(), name) != block.alias.end();
}

// The code below uses one index for all three lists, so unequal lengths would make it read past
// the end of the shorter one.
void check_lengths(const KeyEntries& e) {
    if (e.block_names.size() != e.datafiles.size() ||
        e.block_names.size() != e.keypurposes.size()) {
        throw FatalError("The number of blocks (" + std::to_string(e.block_names.size()) +
                         "), datafile (" + std::to_string(e.datafiles.size()) +
                         ") and keypurpose (" + std::to_string(e.keypurposes.size()) +
                         ") should be the same.");
    }
}

}  // namespace

// A purpose without a name comes back as the text of its value. It then does not equal "USER", so
// its block is not taken for a free one.
std::string key_purpose_of(EfuseFieldBase& key_purpose_field) {
    EfuseValue value = key_purpose_field.get();
    if (const auto* name = std::get_if<std::string>(&value)) return *name;
    EfuseValue meaning = key_purpose_field.get_meaning();
    if (const auto* name = std::get_if<std::string>(&meaning)) return *name;
    return value_text(value);
}

// A block that cannot be read cannot be shown to be empty, and one whose purpose field is
// write-protected could not be given the purpose of a new key.
bool _key_block_is_unused(EfuseBlockBase& block, EfuseFieldBase& key_purpose_block) {
    return block.is_readable() && block.is_writeable() &&
           key_purpose_of(key_purpose_block) == "USER" && key_purpose_block.is_writeable() &&
           block.read_bits.none();
}

EfuseBlockBase* _get_next_key_block(KovaEfusesBase& efuses, const EfuseBlockBase& current_key_block,
                                    const std::vector<std::string>& block_name_list) {
    std::vector<EfuseBlockBase*> blocks = key_blocks(efuses);
    // Blocks are compared by address, so `current_key_block` must be an element of this same
    // `efuses`, not a copy.
    auto current = std::find(blocks.begin(), blocks.end(), &current_key_block);
    if (current == blocks.end()) {
        throw FatalError(current_key_block.name + " is not a key block");
    }
    // With key blocks K0 to K3 and K2 as the current one, the order becomes K2, K3, K0, K1. K2
    // itself is then skipped, so K3 is tried first.
    std::rotate(blocks.begin(), current, blocks.end());
    for (EfuseBlockBase* block : blocks) {
        if (block == &current_key_block) continue;
        bool named = std::any_of(block_name_list.begin(), block_name_list.end(),
                                 [block](const std::string& n) { return names_block(*block, n); });
        if (named) continue;
        if (_key_block_is_unused(*block, efuses[*block->key_purpose_name])) return block;
    }
    return nullptr;
}

std::pair<std::string, std::string> multiblock_halves(const std::string& base_keypurpose) {
    // The search at position 0 only tests the start of the name. XTS_AES_256_KEY gives
    // XTS_AES_256_KEY_1 and XTS_AES_256_KEY_2, while ECDSA_KEY_P384 gives ECDSA_KEY_P384_H and
    // ECDSA_KEY_P384_L.
    const bool xts = base_keypurpose.rfind("XTS_AES_256", 0) == 0;
    return {base_keypurpose + (xts ? "_1" : "_H"), base_keypurpose + (xts ? "_2" : "_L")};
}

KeyEntries _split_multiblock_key(KovaEfusesBase& efuses, KeyEntries entries,
                                 const std::string& base_keypurpose,
                                 const std::vector<std::string>& taken_blocks,
                                 const std::string& second_block) {
    check_lengths(entries);
    auto it = std::find(entries.keypurposes.begin(), entries.keypurposes.end(), base_keypurpose);
    if (it == entries.keypurposes.end()) return entries;
    const auto index = it - entries.keypurposes.begin();
    const auto i = static_cast<std::size_t>(index);

    EfuseBlockBase& block = find_block(efuses, entries.block_names[i]);
    // This has to be a copy: the entry is overwritten with its first half below, while the second
    // half is still to be cut from these bytes.
    const sign::KeyFile key = entries.datafiles[i];
    if (key.contents.size() != 2 * kKeyBlockBytes) {
        throw FatalError("Incorrect key file size " + std::to_string(key.contents.size()) + ", " +
                         base_keypurpose + " should be 64 bytes" +
                         pem_file_note(key.contents, 2 * kKeyBlockBytes, base_keypurpose));
    }
    // The blocks of the other entries have no burned bits yet, so the search would take them for
    // free unless they are skipped by name.
    std::vector<std::string> skipped = entries.block_names;
    skipped.insert(skipped.end(), taken_blocks.begin(), taken_blocks.end());
    EfuseBlockBase* second = second_block.empty() ? _get_next_key_block(efuses, block, skipped)
                                                  : &find_block(efuses, second_block);
    if (second == nullptr) throw FatalError(base_keypurpose + " requires two free keyblocks");

    const auto [first_half, second_half] = multiblock_halves(base_keypurpose);
    const auto middle = key.contents.begin() + static_cast<std::ptrdiff_t>(kKeyBlockBytes);

    entries.keypurposes[i] = first_half;
    entries.datafiles[i] = {key.name, std::vector<std::uint8_t>(key.contents.begin(), middle)};
    // Inserting at the same place in all three lists keeps them in step: the purposes
    // XTS_AES_256_KEY, USER become XTS_AES_256_KEY_1, XTS_AES_256_KEY_2, USER.
    entries.block_names.insert(entries.block_names.begin() + index + 1, second->name);
    entries.keypurposes.insert(entries.keypurposes.begin() + index + 1, second_half);
    entries.datafiles.insert(entries.datafiles.begin() + index + 1,
                             {key.name, std::vector<std::uint8_t>(middle, key.contents.end())});
    return entries;
}

KeyEntries _adjust_key_data_for_blocks(KovaEfusesBase& efuses, KeyEntries entries,
                                       const std::vector<std::string>& taken_blocks,
                                       const std::string& second_block) {
    check_lengths(entries);
    for (const char* multiblock : {"XTS_AES_256_KEY", "XTS_AES_256_PSRAM_KEY"}) {
        entries = _split_multiblock_key(efuses, std::move(entries), multiblock, taken_blocks,
                                        second_block);
    }
    // The size is read again on each pass because a P-384 split adds an entry right after the
    // current one.
    for (std::size_t i = 0; i < entries.keypurposes.size(); ++i) {
        const std::string purpose = entries.keypurposes[i];
        // The two P-384 halves already hold raw bytes, including the half that a split below has
        // just added as the next entry. Loading them as a key file again would be wrong.
        if (purpose.find("ECDSA_KEY") == std::string::npos || purpose == "ECDSA_KEY_P384_L" ||
            purpose == "ECDSA_KEY_P384_H") {
            continue;
        }
        sign::KeyFile& data = entries.datafiles[i];
        std::vector<std::uint8_t> raw =
            sign::get_ecdsa_signing_key_raw_bytes(sign::load_ecdsa_signing_key(data));
        if (purpose == "ECDSA_KEY_P384") {
            if (raw.size() != 48) throw FatalError("NIST384p private key should be 48 bytes long");
            // Sixteen leading zero bytes bring the 48 up to the 64 that the split demands. The
            // first block thus gets 16 zeros and the first 16 key bytes, the second block the last
            // 32.
            raw.insert(raw.begin(), 16, 0);
            // `data` refers into `entries`, so it must be filled before `entries` is moved into
            // the split and must not be used after it.
            data.contents = std::move(raw);
            entries =
                _split_multiblock_key(efuses, std::move(entries), "ECDSA_KEY_P384", taken_blocks);
            continue;
        }
        // A 24-byte P-192 key gets 8 leading zero bytes to fill a block of 32.
        if (raw.size() == 24) raw.insert(raw.begin(), 8, 0);
        data.contents = std::move(raw);
    }
    // Duplicates are looked for after the splitting, so that the second blocks are checked too.
    check_duplicate_name_in_list(entries.block_names);
    check_lengths(entries);
    return entries;
}

}  // namespace orvex
