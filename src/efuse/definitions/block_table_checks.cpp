/*
 * Compares a chip's loaded field records with its block table and throws at the first fault found.
 * WR_DIS and RD_DIS are looked up first, because their widths limit the protection bits tested
 * afterwards. The block rows are then checked for their protection bits, and the records for their
 * protection bits and for their place inside a block.
 */
#include "efuse/definitions/block_table_checks.h"

#include <cstdint>

#include "efuse/definitions/definition_error.h"

namespace orvex {

namespace {

const Field* find_record(const std::vector<const Field*>& records, const std::string& name) {
    for (const Field* f : records)
        if (f->name == name) return f;
    return nullptr;
}

// "is not in WR_DIS, which has 32 bits" when `bit` is outside `field`; empty otherwise.
std::string missing_bit(int bit, const Field* field, const char* field_name) {
    // Valid bits run from 0 to bit_len - 1: in a field of 32 bits, bit 31 passes and bit 32 gives
    // a message. A null field also gives the empty text, which the caller reads as no fault.
    if (!field || (bit >= 0 && bit < field->bit_len)) return {};
    return "bit " + std::to_string(bit) + " is not in " + field_name + ", which has " +
           std::to_string(field->bit_len) + " bits";
}

}  // namespace

void check_against_block_table(const std::vector<const Field*>& records,
                               const std::vector<const Field*>& protection,
                               const EfuseBlocksBase& blocks, const std::string& source) {
    const Field* wr_dis = find_record(protection, "WR_DIS");
    const Field* rd_dis = find_record(protection, "RD_DIS");
    const auto fail = [&source](const std::string& who, const std::string& what) {
        throw DefinitionError(source + ": " + who + ": " + what);
    };
    const auto& rows = blocks.BLOCKS;

    for (const auto& row : rows) {
        const std::string who = "block " + row.name + " of the chip";
        if (row.write_disable_bit) {
            const std::string fault = missing_bit(*row.write_disable_bit, wr_dis, "WR_DIS");
            if (!fault.empty()) fail(who, "its write-protection " + fault);
        }
        for (int bit : row.read_disable_bit.bits()) {
            const std::string fault = missing_bit(bit, rd_dis, "RD_DIS");
            if (!fault.empty()) fail(who, "its read-protection " + fault);
        }
    }

    for (const Field* f : records) {
        const std::string who = "entry '" + f->name + "'";
        if (f->write_disable_bit) {
            const std::string fault = missing_bit(*f->write_disable_bit, wr_dis, "WR_DIS");
            if (!fault.empty()) fail(who, "write-protection " + fault);
        }
        for (int bit : f->read_disable_bit.bits()) {
            const std::string fault = missing_bit(bit, rd_dis, "RD_DIS");
            if (!fault.empty()) fail(who, "read-protection " + fault);
        }
        // Calculated records have no bits of their own, and calculated_field() gives them no word
        // or pos, so they must leave the loop before those are dereferenced below. Their
        // protection bits have been checked by then.
        if (f->is_calculated()) continue;
        // Must come before the row is indexed: a block number outside the table would read past
        // its end.
        if (f->block < 0 || f->block >= static_cast<int>(rows.size()))
            fail(who, "block " + std::to_string(f->block) + " does not exist (the chip has " +
                          std::to_string(rows.size()) + " blocks)");
        const BlockDefinition& row = rows[static_cast<std::size_t>(f->block)];
        // A word holds 32 bits: word 2, pos 5 and bit_len 3 give first 69 and end 72, where end is
        // one past the last bit.
        const std::int64_t first = std::int64_t{32} * *f->word + *f->pos;
        const std::int64_t end = first + f->bit_len;
        const std::int64_t block_bits = std::int64_t{32} * row.len;
        // An end equal to block_bits passes, so a field may use the last bit of its block; a block
        // of 8 words accepts an end of up to 256.
        if (f->bit_len < 1 || end > block_bits)
            fail(who, "bits " + std::to_string(first) + " to " + std::to_string(end - 1) +
                          " do not fit " + row.name + ", which has " + std::to_string(block_bits) +
                          " bits");
    }
}

}  // namespace orvex
