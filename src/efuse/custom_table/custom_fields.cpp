#include "efuse/custom_table/custom_fields.h"

#include <cstdint>

#include "core/fatal_error.h"

namespace orvex {
namespace {

std::string value_type(std::int64_t width) {
    // 1 bit gives "bool", 32 bits "uint:32", 40 bits "bytes:5" and 33 bits "uint:33", since only
    // whole bytes above 32 bits become a byte string.
    if (width == 1) return "bool";
    if (width > 32 && width % 8 == 0) return "bytes:" + std::to_string(width / 8);
    return "uint:" + std::to_string(width);
}

std::vector<std::string> split_at_blanks(const std::string& text) {
    std::vector<std::string> names;
    std::string name;
    // The added blank ends the last name, so it needs no handling after the loop. Runs of blanks
    // give no empty names.
    for (char c : text + ' ') {
        if (c != ' ') {
            name += c;
        } else if (!name.empty()) {
            names.push_back(std::move(name));
            name.clear();
        }
    }
    return names;
}

}  // namespace

BlockProtections::BlockProtections(const std::vector<Field>& loaded) {
    for (const Field& record : loaded) add(record);
}

void BlockProtections::add(const Field& record) {
    if (record.block == 0) return;
    Protection& protection = blocks_[record.block];
    if (protection.complete()) return;
    if (record.write_disable_bit) protection.write_disable_bit = record.write_disable_bit;
    if (record.read_disable_bit.present()) protection.read_disable_bit = record.read_disable_bit;
}

void BlockProtections::protect(Field& field) const {
    const auto it = blocks_.find(field.block);
    if (field.block == 0 || it == blocks_.end()) return;
    field.write_disable_bit = it->second.write_disable_bit;
    field.read_disable_bit = it->second.read_disable_bit;
}

Field custom_field_record(const FuseDefinition& row, const BlockProtections& protections) {
    Field f;
    f.name = row.field_name;
    f.block = static_cast<int>(*row.efuse_block);
    f.word = static_cast<int>(*row.bit_start / 32);
    f.pos = static_cast<int>(*row.bit_start % 32);
    f.bit_len = static_cast<int>(*row.bit_count);
    f.type = value_type(*row.bit_count);
    protections.protect(f);
    f.category = CUSTOM_FIELD_CATEGORY;
    f.description = row.comment;
    f.alt_names = split_at_blanks(row.alt_names);
    return f;
}

void check_custom_fields_fit(const std::vector<const Field*>& records,
                             const EfuseBlocksBase& blocks, const std::string& table) {
    const std::int64_t block_count = static_cast<std::int64_t>(blocks.BLOCKS.size());
    for (const Field* f : records) {
        if (f->category != CUSTOM_FIELD_CATEGORY || f->is_calculated()) continue;
        const std::string who = "The custom eFuse table " + table + ": field " + f->name;
        if (f->block < 0 || f->block >= block_count)
            throw FatalError(who + " is in block " + std::to_string(f->block) +
                             ", but the chip has blocks 0 to " + std::to_string(block_count - 1));
        const BlockDefinition& row = blocks.BLOCKS[static_cast<std::size_t>(f->block)];
        // `end` is the field's last bit, hence the ">=" below. Word 7, position 24 and 16 bits
        // give 248-263, which is refused in a block of 8 words (256 bits). The sums are done in 64
        // bits so that a large start can't overflow them.
        const std::int64_t start = std::int64_t{32} * *f->word + *f->pos;
        const std::int64_t end = start + f->bit_len - 1;
        const std::int64_t block_bits = std::int64_t{32} * row.len;
        if (end >= block_bits)
            throw FatalError(who + " (bits " + std::to_string(start) + "-" + std::to_string(end) +
                             ") passes the end of block " + std::to_string(f->block) + " (" +
                             row.name + "), which has " + std::to_string(block_bits) + " bits");
    }
}

}  // namespace orvex
