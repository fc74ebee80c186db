/*
 * Keeps one block's bits as read_bits, last read from the chip, and write_bits, still to be
 * burned. save merges data into write_bits, check_wr_data clears what needs no burn and objects to
 * what the coding scheme forbids, and burn programs the rest, reads the block again, compares and
 * clears write_bits. The coding scheme sets the length of both, so the parent must know it before
 * a block is built. Printed data passes through masking helpers that replace digits by question
 * marks.
 */
#include "efuse/model/efuse_block_base.h"

#include <algorithm>

#include "core/fatal_error.h"
#include "core/log.h"
#include "core/run_state.h"
#include "efuse/model/block_burn.h"
#include "efuse/model/efuse_controller.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/model/text_format.h"
#include "efuse/registers/efuse_registers.h"

namespace orvex {
namespace {

constexpr std::size_t kChunkBits = 48;  // one 3/4 group: 6 data bytes

std::string two_digits(int id) {
    std::string s = std::to_string(id);
    return s.size() < 2 ? "0" + s : s;
}

}  // namespace

EfuseBlockBase::EfuseBlockBase(KovaEfusesBase& parent_set, const BlockDefinition& row,
                               bool skip_read)
    : EfuseProtectBase(parent_set, row.name, row.write_disable_bit, row.read_disable_bit),
      alias(row.alias),
      id(row.id),
      rd_addr(row.rd_addr),
      wr_addr(row.wr_addr),
      len(row.len),
      key_purpose_name(row.key_purpose) {
    // Uses id and len, which the initializer list has set by now. Both bit strings get this size,
    // so they can be compared bit by bit.
    std::size_t bits = 8 * static_cast<std::size_t>(get_block_len());
    read_bits = BitString(bits);
    write_bits = BitString(bits);
    if (id == 0) error_bits = BitString(bits);
    if (!skip_read) read(true);
}

int EfuseBlockBase::get_coding_scheme() const {
    // BLOCK0 is uncoded whatever the set's scheme is; for other blocks a scheme not yet known
    // counts as none.
    if (id == 0) return EfuseRegistersBase::CODING_SCHEME_NONE;
    return parent->coding_scheme.value_or(EfuseRegistersBase::CODING_SCHEME_NONE);
}

int EfuseBlockBase::get_block_len() const {
    int scheme = get_coding_scheme();
    switch (scheme) {
        case EfuseRegistersBase::CODING_SCHEME_NONE:
        case EfuseRegistersBase::CODING_SCHEME_RS:
            return 4 * len;
        case EfuseRegistersBase::CODING_SCHEME_34:
            // len counts 32-bit words, and 3/4 coding leaves three quarters of them for data: a
            // len of 8 gives 24 bytes instead of 32.
            return (3 * len / 4) * 4;
        default:
            throw FatalError("Coding scheme (" + std::to_string(scheme) + ") not supported");
    }
}

Bytes EfuseBlockBase::get_raw(bool from_read) const {
    return (from_read ? read_bits : write_bits).bytes_raw();
}

std::vector<std::uint32_t> EfuseBlockBase::get_words() {
    std::vector<std::uint32_t> words;
    int count = get_block_len() / 4;
    // One request for the whole block where the link reads in batches.
    parent->kova->prefetch_regs({{rd_addr, static_cast<std::uint32_t>(count)}});
    // Registers are four bytes apart, so a 24-byte block is read as six words from rd_addr to
    // rd_addr + 20.
    for (int i = 0; i < count; ++i) words.push_back(parent->read_reg(rd_addr + 4 * i));
    return words;
}

void EfuseBlockBase::read(bool print_info) {
    // Replaces read_bits as a whole and leaves the pending write_bits alone.
    read_bits = BitString::from_words(get_words());
    if (print_info) print_block(read_bits, "read_regs");
}

bool EfuseBlockBase::masks_debug_data() const {
    // hides_data is tested first, so show_sensitive_info cannot uncover such a block.
    if (hides_data) return true;
    if (parent->show_sensitive_info) return false;
    return parent->Blocks != nullptr && parent->Blocks->may_hold_key(id);
}

std::string EfuseBlockBase::masked_word(std::string text) const {
    if (masks_debug_data()) std::fill(text.begin(), text.end(), '?');
    return text;
}

std::string EfuseBlockBase::debug_data_text(const BitString& bits) const {
    std::string text = bits.text();
    if (masks_debug_data()) std::fill(text.begin() + 2, text.end(), '?');  // after "0x" or "0b"
    return text;
}

void EfuseBlockBase::print_block(const BitString& bits, const std::string& comment,
                                 bool debug) const {
    if (!parent->debug && !debug) return;
    std::string aliases;
    for (const auto& a : alias) aliases += (aliases.empty() ? "" : " ") + a;
    std::string line = text::left(name, 15) + " (" + text::left(aliases.substr(0, 16), 16) + ") [" +
                       text::left(std::to_string(id), 2) + "] " + comment + ":";
    // A dump the command itself asks for shows the words; a debugging dump may mask them.
    for (auto word : bits.words()) {
        line += " " + (debug ? text::hex(word, 8) : masked_word(text::hex(word, 8)));
    }
    log::print_text(line);
}

std::string EfuseBlockBase::alias_list_text() const {
    return text::name_list(alias);
}

void EfuseBlockBase::save(const Bytes& data) {
    // Data must fill the block exactly, so a caller with a shorter value has to pad it first.
    if (data.size() != static_cast<std::size_t>(get_block_len())) {
        throw FatalError("Data does not fit: block" + std::to_string(id) + " size " +
                         std::to_string(get_block_len()) + " bytes, data " +
                         std::to_string(data.size()) + " bytes");
    }
    BitString new_bits = BitString::from_bytes_address(data);
    if (parent->debug) {
        parent->narrate("\twritten : " + debug_data_text(read_bits) + " ->");
        parent->narrate("\tto write: " + debug_data_text(new_bits));
    }
    // Pending data adds up over several calls: 0b0001 and then 0b0100 leave 0b0101. A later save
    // cannot take a pending bit back.
    write_bits |= new_bits;
}

std::string EfuseBlockBase::data_text(const BitString& bits) const {
    std::string text = bits.text();
    // Unlike debug_data_text, this masks for hides_data alone.
    if (hides_data) std::fill(text.begin() + 2, text.end(), '?');  // after "0x" or "0b"
    return text;
}

void EfuseBlockBase::log_conclusion(const std::string& text) const {
    parent->narrate("[" + two_digits(id) + "] " + text::left(name, 20) + " " + text);
}

// Returns whether anything is left to burn, and clears write_bits where the chip already holds
// every pending bit. It must run before burn, which does not check for data already in the block.
bool EfuseBlockBase::check_wr_data() {
    if (write_bits.none()) {
        if (parent->debug) log_conclusion("nothing to burn");
        return false;
    }
    if (write_bits.size() != read_bits.size()) {
        throw FatalError("Data does not fit: block" + std::to_string(id) + " size " +
                         std::to_string(read_bits.size() / 8) + " bytes, data " +
                         std::to_string(write_bits.size() / 8) + " bytes");
    }
    // Protection is checked before the contents are compared, so it also applies to data the block
    // already holds.
    check_wr_rd_protect();
    if (read_bits.none()) {
        log_conclusion("is empty, will burn the new value");
    } else if (read_bits == write_bits) {
        log_conclusion("is already written the same value, continue with EMPTY_BLOCK");
        write_bits.clear_all();
    } else {
        log_conclusion("is not empty");
        parent->narrate("\t(written ): " + data_text(read_bits));
        parent->narrate("\t(to write): " + data_text(write_bits));
        // With 0b0111 written, a pending 0b0101 adds nothing and is dropped.
        if (read_bits.contains(write_bits)) {
            parent->narrate(
                "\tAll wr_data bits are set in the written block, continue with EMPTY_BLOCK.");
            write_bits.clear_all();
        } else {
            int scheme = get_coding_scheme();
            switch (scheme) {
                case EfuseRegistersBase::CODING_SCHEME_NONE:
                    // Plain bits can be added one at a time: 0b0100 over a written 0b0001 stays
                    // pending and gives 0b0101.
                    parent->narrate("\t(coding scheme = NONE)");
                    break;
                case EfuseRegistersBase::CODING_SCHEME_RS:
                    parent->narrate("\t(coding scheme = RS)");
                    // The check symbols depend on all of the data, so changed data would need new
                    // ones, and a burned bit cannot go back to 0. write_bits is not cleared here,
                    // so if print_error_msg returns, the block still counts as something to burn.
                    parent->print_error_msg(
                        "\tBurn into " + name +
                        " is forbidden (RS coding scheme does not allow this).");
                    break;
                case EfuseRegistersBase::CODING_SCHEME_34:
                    parent->narrate("\t(coding scheme = 3/4)");
                    check_wr_data_34();
                    break;
                default:
                    throw FatalError("The coding scheme (" + std::to_string(scheme) +
                                     ") is not supported.");
            }
        }
    }
    return write_bits.any();
}

void EfuseBlockBase::check_wr_data_34() {
    bool refused = false;
    std::size_t bits = read_bits.size();
    for (std::size_t c = 0; c < bits / kChunkBits; ++c) {
        // Chunks are counted from the high end of the bit string: in a block of 192 bits chunk 0
        // starts at bit 144 and chunk 3 at bit 0.
        std::size_t low = bits - kChunkBits * (c + 1);
        BitString rd_chunk = read_bits.slice(low, kChunkBits);
        BitString wr_chunk = write_bits.slice(low, kChunkBits);
        // There is no conflict when either side is empty, as a group still blank can be coded
        // afresh.
        if (rd_chunk.none() || wr_chunk.none()) continue;
        parent->narrate("\twritten chunk [" + std::to_string(c) + "] and wr_chunk are not empty. ",
                        "");
        if (rd_chunk == wr_chunk) {
            parent->narrate("wr_chunk == rd_chunk. Continue with empty chunk.");
            // Zeroes this group only; the other groups keep their pending bits.
            write_bits.overwrite(low, BitString(kChunkBits));
        } else {
            parent->narrate("wr_chunk != rd_chunk. Can not burn.");
            parent->narrate("\twritten  " + data_text(rd_chunk));
            parent->narrate("\tto write " + data_text(wr_chunk));
            refused = true;
        }
    }
    // The error waits until the loop ends, so every conflicting chunk is narrated first.
    if (refused) {
        parent->print_error_msg("\tBurn into " + name +
                                " is forbidden (3/4 coding scheme does not allow this).");
    }
}

void EfuseBlockBase::burn() {
    if (write_bits.none()) return;
    // Noted ahead of the programming, so a failure partway already counts as a burn that began.
    run_state::note_burn_began();
    // Kept because the read below overwrites read_bits, and the check needs the earlier bits as
    // well.
    BitString before = read_bits;
    print_block(write_bits, "to_write");
    burn_block_words(*parent, *this, apply_coding_scheme());
    read();
    if (!is_readable()) {
        log::print_text(name + " (" + alias_list_text() +
                        ") is read-protected. Read back the burn value is not possible.");
        // A read-protected block is expected to read as zeros, so its content cannot be verified;
        // any set bit here is an error.
        if (read_bits.none()) {
            log::print_text("Read all '0'");
        } else {
            throw FatalError("The " + name + " is read-protected but not all '0' (" +
                             read_bits.hex() + ")");
        }
    } else if (write_bits == read_bits) {
        log::print_text("BURN BLOCK" + text::left(std::to_string(id), 2) +
                        " - OK (write block == read block)");
    } else if (read_bits.contains(write_bits) && read_bits.contains(before)) {
        // Covers a block that already had bits: 0b0001 before and 0b0100 written must read back
        // with both set, as in 0b0101.
        log::print_text("BURN BLOCK" + text::left(std::to_string(id), 2) +
                        " - OK (all write block bits are set)");
    } else {
        print_block(write_bits, "Expected");
        print_block(read_bits, "Real    ");
        // For BLOCK0 the mismatch is only printed, and the method goes on to clear the pending
        // bits.
        if (id != 0) {
            throw FatalError("Burn " + name + " (" + alias_list_text() + ") was not successful.");
        }
    }
    // A further call then returns at once until new bits are pending. When an exception is thrown
    // above, write_bits keeps its content.
    write_bits.clear_all();
}

}  // namespace orvex
