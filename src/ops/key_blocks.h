#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sign/key_file.h"

namespace orvex {

class EfuseBlockBase;
class EfuseFieldBase;
class KovaEfusesBase;

// The purpose a key-purpose field holds, by name ("USER", "XTS_AES_128_KEY", ...). A field
// without the chip's key-purpose table is named through its definition's display texts; a number
// without a text stays a number.
std::string key_purpose_of(EfuseFieldBase& key_purpose_field);

// The keys of one burn-key request: block names (or aliases), key data and purposes, entry by
// entry. Key data carries a name for messages and the bytes read from its file or made in memory.
struct KeyEntries {
    std::vector<std::string> block_names;
    std::vector<sign::KeyFile> datafiles;
    std::vector<std::string> keypurposes;
};

// A key block is free when it is readable and writeable, holds no burned bit, and its writeable
// key-purpose field says USER. Pending bits do not count.
bool _key_block_is_unused(EfuseBlockBase& block, EfuseFieldBase& key_purpose_block);

// The next free key block after `current_key_block` (wrapping around to the first key block),
// skipping every block named in `block_name_list`; nullptr when there is none.
EfuseBlockBase* _get_next_key_block(KovaEfusesBase& efuses, const EfuseBlockBase& current_key_block,
                                    const std::vector<std::string>& block_name_list);

// The purposes the two halves of a 512-bit key get: "_1" and "_2" after an XTS-AES-256 purpose,
// "_H" and "_L" after any other.
std::pair<std::string, std::string> multiblock_halves(const std::string& base_keypurpose);

// Splits the first entry of `base_keypurpose` (a 64-byte key) over its block and the next free key
// block: the first 32 bytes stay with the entry, the last 32 go to a new entry right after it.
// The second block is `second_block` when given, otherwise none of the entries' blocks and none of
// `taken_blocks` (blocks that other keys of the same burn take).
KeyEntries _split_multiblock_key(KovaEfusesBase& efuses, KeyEntries entries,
                                 const std::string& base_keypurpose,
                                 const std::vector<std::string>& taken_blocks = {},
                                 const std::string& second_block = "");

// The entries ready for burning: 512-bit keys split over two blocks (into `second_block` when
// given, otherwise skipping `taken_blocks`), ECDSA private-key files turned into their raw key
// bytes (P-192 and P-384 padded to whole blocks), then checked.
KeyEntries _adjust_key_data_for_blocks(KovaEfusesBase& efuses, KeyEntries entries,
                                       const std::vector<std::string>& taken_blocks = {},
                                       const std::string& second_block = "");

}  // namespace orvex
