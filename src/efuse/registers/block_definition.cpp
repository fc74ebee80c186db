#include "efuse/registers/block_definition.h"

#include <algorithm>

#include "core/fatal_error.h"

namespace orvex {

const BlockDefinition& EfuseBlocksBase::get(int id) const {
    // The negative test comes first because the cast to an unsigned index would turn -1 into a
    // huge number.
    if (id < 0 || id >= static_cast<int>(BLOCKS.size()))
        throw FatalError("Block " + std::to_string(id) + " not found");
    return BLOCKS[static_cast<std::size_t>(id)];
}

std::vector<std::string> EfuseBlocksBase::get_blocks_for_keys() const {
    // An explicit list replaces the derived one entirely, even if it is empty.
    if (blocks_for_keys_) return *blocks_for_keys_;
    std::vector<std::string> names;
    for (const auto& block : BLOCKS) {
        if (block.id == 0) continue;
        // A block without a name still contributes its aliases.
        if (!block.name.empty()) names.push_back(block.name);
        names.insert(names.end(), block.alias.begin(), block.alias.end());
    }
    return names;
}

bool EfuseBlocksBase::may_hold_key(int id) const {
    const BlockDefinition& row = get(id);
    if (row.key_purpose) return true;
    const bool chip_names_purposes = std::any_of(
        BLOCKS.begin(), BLOCKS.end(), [](const BlockDefinition& b) { return b.key_purpose; });
    if (chip_names_purposes) return false;
    const std::vector<std::string> names = get_blocks_for_keys();
    return std::find(names.begin(), names.end(), row.name) != names.end();
}

EfuseDefineBlocks::EfuseDefineBlocks(std::vector<BlockDefinition> blocks,
                                     std::optional<std::vector<std::string>> blocks_for_keys,
                                     bool burn_names_include_aliases)
    : burn_names_include_aliases_(burn_names_include_aliases) {
    // Assigned in the body because these members belong to the base class, which a derived
    // initializer list cannot initialize.
    BLOCKS = std::move(blocks);
    blocks_for_keys_ = std::move(blocks_for_keys);
}

std::vector<std::string> EfuseDefineBlocks::get_burn_block_data_names() const {
    std::vector<std::string> names;
    for (const auto& block : BLOCKS) {
        names.push_back(block.name);
        if (burn_names_include_aliases_)
            names.insert(names.end(), block.alias.begin(), block.alias.end());
    }
    return names;
}

}  // namespace orvex
