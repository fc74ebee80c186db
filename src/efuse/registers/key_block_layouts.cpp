/*
 * Appends the rows of the table through one lambda that keeps a running read address, so the order
 * of the add calls fixes each block's id and its place in the read map.
 */
#include "efuse/registers/key_block_layouts.h"

#include <string>

namespace orvex {

EfuseDefineBlocks make_key_purpose_blocks(std::uint32_t base, int block0_words, int key_blocks) {
    std::vector<BlockDefinition> rows;
    std::uint32_t rd = base + 0x02C;
    auto add = [&](std::string name, int len, std::optional<int> wr_dis, ReadDisableBits rd_dis,
                   std::optional<std::string> key_purpose) {
        // The id is the row's index, so the first key block, added fifth, gets id 4.
        const int id = static_cast<int>(rows.size());
        std::vector<std::string> alias;
        if (id != 0) alias.push_back("BLOCK" + std::to_string(id));
        rows.push_back({std::move(name), std::move(alias), id, rd, base, wr_dis, rd_dis, len,
                        std::move(key_purpose)});
        // Lengths count 4-byte words: with six words in BLOCK0, the next block starts at 0x02C +
        // 24 = 0x044.
        rd += 4 * static_cast<std::uint32_t>(len);
    };
    add("BLOCK0", block0_words, std::nullopt, {}, std::nullopt);
    add("MAC_SPI_8M_0", 6, 20, {}, std::nullopt);
    add("BLOCK_SYS_DATA", 8, 21, {}, std::nullopt);
    add("BLOCK_USR_DATA", 8, 22, {}, std::nullopt);
    for (int k = 0; k < key_blocks; ++k)
        add("BLOCK_KEY" + std::to_string(k), 8, 23 + k, k, "KEY_PURPOSE_" + std::to_string(k));
    // With six key blocks this row takes write-disable bit 29 and read-disable bit 6.
    add("BLOCK_SYS_DATA2", 8, 23 + key_blocks, key_blocks, std::nullopt);
    return EfuseDefineBlocks(std::move(rows));
}

}  // namespace orvex
