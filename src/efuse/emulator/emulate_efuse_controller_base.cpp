#include "efuse/emulator/emulate_efuse_controller_base.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/integer_text.h"

namespace orvex {

namespace {

// Test hook, read by the virtual controller only: ORVEX_TEST_STUCK_BITS="<block>:<bit>,..." names
// eFuse bits that never take a burn, like a defective fuse, so that tests can show what the tool
// does when the chip does not hold what was burned. Malformed items are ignored.
bool stuck_bit(int block, std::size_t bit) {
    const char* spec = std::getenv("ORVEX_TEST_STUCK_BITS");
    if (spec == nullptr) return false;
    int b = 0;
    unsigned long n = 0;
    for (const char* item = spec; item != nullptr && *item != '\0';) {
        if (std::sscanf(item, "%d:%lu", &b, &n) == 2 && b == block && n == bit) return true;
        item = std::strchr(item, ',');
        if (item != nullptr) ++item;
    }
    return false;
}

// Bits a field occupies, from its type string: 1 for "bool...", else the first number in the
// type (times 8 for "bytes...").
int field_width(const Field& field) {
    const std::string& type = field.type;
    if (type.starts_with("bool")) return 1;
    auto digit = std::find_if(type.begin(), type.end(),
                              [](unsigned char c) { return std::isdigit(c) != 0; });
    if (digit == type.end()) throw FatalError("Invalid field type: " + type);
    auto end =
        std::find_if(digit, type.end(), [](unsigned char c) { return std::isdigit(c) == 0; });
    const std::optional<std::int64_t> number = parse_int64(
        std::string_view(&*digit, static_cast<std::size_t>(end - digit)), IntegerForm::written);
    if (!number || *number > 1 << 24) throw FatalError("Invalid field type: " + type);
    const int width = static_cast<int>(*number);
    return type.starts_with("bytes") ? width * 8 : width;
}

int field_first_bit(const Field& field) {
    return 32 * *field.word + *field.pos;
}

bool bit_set(std::uint64_t value, int bit) {
    return bit >= 0 && bit < 64 && ((value >> bit) & 1U);
}

}  // namespace

std::uint64_t FieldValue::as_uint() const {
    if (bit_len > 64)
        throw FatalError("A field of " + std::to_string(bit_len) +
                         " bits does not fit an unsigned integer");
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < words.size() && i < 2; ++i) {
        value |= static_cast<std::uint64_t>(words[i]) << (32 * i);
    }
    return value;
}

std::vector<std::uint8_t> FieldValue::as_bytes() const {
    std::vector<std::uint8_t> bytes = words_to_address_bytes(words);
    bytes.resize(static_cast<std::size_t>((bit_len + 7) / 8));
    return bytes;
}

EmulateEfuseControllerBase::EmulateEfuseControllerBase(
    const ChipDescription& tables, const EmulatedChipIdentity& identity,
    const std::optional<std::filesystem::path>& efuse_file, bool debug, EfuseFileAccess access)
    : REGS(tables.regs),
      Blocks(tables.blocks),
      Fields(tables.load_fields(std::nullopt, identity.definitions_revision)),
      debug(debug),
      tables_(tables),
      identity_(identity),
      mem_(tables.regs.EFUSE_MEM_SIZE, 0) {
    if (efuse_file) {
        efuse_file_.emplace(*efuse_file, mem_.size(), std::string(tables.key), access);
        mem_ = efuse_file_->load();
        saved_ = mem_;
    }
}

// ---- Register space ----

std::size_t EmulateEfuseControllerBase::image_pos(std::uint32_t addr) const {
    const std::uint32_t offset = addr - REGS.DR_REG_EFUSE_BASE;
    if (offset % 4 != 0 || offset >= mem_.size() || mem_.size() - offset < 4) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "The virtual %s eFuse controller has no register at 0x%08x",
                      std::string(tables_.name).c_str(), addr);
        throw FatalError(text);
    }
    return mem_.size() - offset - 4;
}

std::uint32_t EmulateEfuseControllerBase::load_word(std::uint32_t addr) const {
    const std::size_t p = image_pos(addr);
    return static_cast<std::uint32_t>(mem_[p]) << 24 |
           static_cast<std::uint32_t>(mem_[p + 1]) << 16 |
           static_cast<std::uint32_t>(mem_[p + 2]) << 8 | static_cast<std::uint32_t>(mem_[p + 3]);
}

void EmulateEfuseControllerBase::store_word(std::uint32_t addr, std::uint32_t value) {
    const std::size_t p = image_pos(addr);
    mem_[p] = static_cast<std::uint8_t>(value >> 24);
    mem_[p + 1] = static_cast<std::uint8_t>(value >> 16);
    mem_[p + 2] = static_cast<std::uint8_t>(value >> 8);
    mem_[p + 3] = static_cast<std::uint8_t>(value);
}

std::uint32_t EmulateEfuseControllerBase::read_reg(std::uint32_t addr) {
    return load_word(addr);
}

void EmulateEfuseControllerBase::write_reg(std::uint32_t addr, std::uint32_t value,
                                           std::uint32_t mask, int, int) {
    store_word(addr, value & mask);
    handle_writing_event(addr, value);
}

void EmulateEfuseControllerBase::update_reg(std::uint32_t addr, std::uint32_t mask,
                                            std::uint32_t value) {
    store_word(addr, load_word(addr) | (value & mask));
}

std::uint32_t EmulateEfuseControllerBase::read_efuse(int n, int block) {
    return read_reg(block_row(block).rd_addr + 4 * static_cast<std::uint32_t>(n));
}

void EmulateEfuseControllerBase::write_efuse(int n, std::uint32_t value, int block) {
    write_reg(block_row(block).wr_addr + 4 * static_cast<std::uint32_t>(n), value);
}

// ---- Identity ----

int EmulateEfuseControllerBase::get_chip_revision() {
    return identity_.major_version * 100 + identity_.minor_version;
}

std::string EmulateEfuseControllerBase::get_chip_description() const {
    return CHIP_NAME() + " (revision v" + std::to_string(identity_.major_version) + "." +
           std::to_string(identity_.minor_version) + ")";
}

SecurityInfo EmulateEfuseControllerBase::get_security_info() {
    if (!identity_.has_security_info) {
        throw FatalError("The virtual " + CHIP_NAME() + " chip has no security information");
    }
    return SecurityInfo{};
}

void EmulateEfuseControllerBase::connect(const std::string&) {
    // Nothing to reset or synchronise: the virtual controller is always ready. Connecting again
    // reads the file, which holds what the chip kept: after a save that failed, the memory may
    // hold more than the file.
    if (efuse_file_) {
        mem_ = efuse_file_->load();
        saved_ = mem_;
    }
}

void EmulateEfuseControllerBase::clean_mem() {
    std::fill(mem_.begin(), mem_.end(), 0);
    save_to_file();
}

void EmulateEfuseControllerBase::factory_program(std::string_view name,
                                                 const std::vector<std::uint8_t>& address_bytes) {
    const Field& field = find_field(name);
    if (field.is_calculated()) throw FatalError("Field " + field.name + " has no bits of its own");
    const int width = field_width(field);
    if (address_bytes.size() * 8 != static_cast<std::size_t>(width)) {
        throw FatalError("Field " + field.name + " takes " + std::to_string(width / 8) +
                         " bytes, not " + std::to_string(address_bytes.size()));
    }
    const BlockWords value = address_bytes_to_words(address_bytes);
    BlockWords bits = read_block(field.block);
    const int first = field_first_bit(field);
    for (int i = 0; i < width; ++i) {
        const bool set = (value[static_cast<std::size_t>(i / 32)] >> (i % 32) & 1U) != 0;
        set_bit_range(bits, first + i, 1, set);
    }
    overwrite_mem_from_block(block_row(field.block), bits);
    save_to_file();
}

void EmulateEfuseControllerBase::save_to_file() {
    // The read commands of a burn's reload rounds change nothing: only changes cost a save.
    if (!efuse_file_ || mem_ == saved_) return;
    efuse_file_->save(mem_);
    saved_ = mem_;
}

void EmulateEfuseControllerBase::set_file_durability(VirtualEfuseFile::Durability durability) {
    if (efuse_file_) efuse_file_->set_durability(durability);
}

// ---- Default hooks ----

void EmulateEfuseControllerBase::handle_writing_event(std::uint32_t, std::uint32_t) {
    save_to_file();
}

BlockWords EmulateEfuseControllerBase::handle_coding_scheme(const BlockDefinition&,
                                                            BlockWords bits) {
    return bits;
}

int EmulateEfuseControllerBase::get_bitlen_of_block(const BlockDefinition& row, bool) {
    return 32 * row.len;
}

void EmulateEfuseControllerBase::set_read_disable_bits(BlockWords& bits, std::uint64_t,
                                                       const BlockDefinition&) {
    std::fill(bits.begin(), bits.end(), 0);
}

// ---- Blocks and fields ----

const BlockDefinition& EmulateEfuseControllerBase::block_row(int idx) const {
    for (const BlockDefinition& row : Blocks.BLOCKS) {
        if (row.id == idx) return row;
    }
    throw FatalError("Block " + std::to_string(idx) + " not found");
}

BlockWords EmulateEfuseControllerBase::read_words(std::uint32_t start, int count) const {
    BlockWords words;
    words.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        words.push_back(load_word(start + 4 * static_cast<std::uint32_t>(i)));
    return words;
}

BlockWords EmulateEfuseControllerBase::read_block(int idx, bool wr_regs) {
    const BlockDefinition& row = block_row(idx);
    const int bits = get_bitlen_of_block(row, wr_regs);
    return read_words(wr_regs ? row.wr_addr : row.rd_addr, bits / 32);
}

void EmulateEfuseControllerBase::overwrite_mem_from_block(const BlockDefinition& row,
                                                          const BlockWords& bits) {
    for (std::size_t i = 0; i < bits.size(); ++i) {
        store_word(row.rd_addr + 4 * static_cast<std::uint32_t>(i), bits[i]);
    }
}

void EmulateEfuseControllerBase::update_block(const BlockDefinition& row, const BlockWords& bits) {
    BlockWords merged = read_block(row.id);
    if (merged.size() != bits.size()) {
        throw FatalError("Block " + row.name + " data is " + std::to_string(32 * bits.size()) +
                         " bits long, its read registers " + std::to_string(32 * merged.size()));
    }
    for (std::size_t i = 0; i < merged.size(); ++i) {
        for (std::size_t j = 0; j < 32; ++j) {
            if ((bits[i] >> j & 1U) != 0 && !stuck_bit(row.id, 32 * i + j)) merged[i] |= 1U << j;
        }
    }
    overwrite_mem_from_block(row, merged);
}

const Field& EmulateEfuseControllerBase::find_field(std::string_view name) const {
    for (const Field& field : Fields->EFUSES) {
        if (field.name == name) return field;
    }
    throw FatalError("Field " + std::string(name) + " not found in " + Fields->source);
}

FieldValue EmulateEfuseControllerBase::read_field(std::string_view name) {
    const Field& field = find_field(name);
    if (field.is_calculated()) throw FatalError("Field " + field.name + " has no bits of its own");
    const int width = field_width(field);
    return FieldValue{extract_bits(read_block(field.block), field_first_bit(field), width), width};
}

// ---- Programming ----

void EmulateEfuseControllerBase::copy_blocks_wr_regs_to_rd_regs(std::optional<int> idx) {
    for (auto row = Blocks.BLOCKS.rbegin(); row != Blocks.BLOCKS.rend(); ++row) {
        if (idx && row->id != *idx) continue;
        BlockWords wr_data = read_block(row->id, true);
        if (debug) {
            // The virtual chip's trace never shows a key: it cannot know whether the user asked.
            std::string text = words_to_hex(wr_data);
            if (Blocks.may_hold_key(row->id)) std::fill(text.begin() + 2, text.end(), '?');
            log::print(row->name, text);
        }
        BlockWords plain = handle_coding_scheme(*row, std::move(wr_data));
        if (program_observer &&
            std::any_of(plain.begin(), plain.end(), [](std::uint32_t word) { return word != 0; })) {
            program_observer(*row, plain);
        }
        plain = check_wr_protection_area(row->id, std::move(plain));
        update_block(*row, plain);
    }
}

void EmulateEfuseControllerBase::clean_blocks_wr_regs() {
    for (const BlockDefinition& row : Blocks.BLOCKS) {
        for (int i = 0; i < row.len; ++i)
            write_reg(row.wr_addr + 4 * static_cast<std::uint32_t>(i), 0);
    }
}

BlockWords EmulateEfuseControllerBase::check_wr_protection_area(int idx, BlockWords value) {
    const std::uint64_t wr_dis = read_field("WR_DIS").as_uint();
    BlockWords mask(value.size(), 0);
    const BlockDefinition& row = block_row(idx);
    if (row.write_disable_bit && bit_set(wr_dis, *row.write_disable_bit)) {
        std::fill(mask.begin(), mask.end(), 0xFFFFFFFFU);
    } else {
        for (const Field& field : Fields->EFUSES) {
            if (field.block != idx || field.is_calculated() || !field.write_disable_bit) continue;
            if (bit_set(wr_dis, *field.write_disable_bit)) {
                set_bit_range(mask, field_first_bit(field), field_width(field));
            }
        }
    }
    for (std::size_t i = 0; i < value.size(); ++i) value[i] &= ~mask[i];
    return value;
}

std::uint64_t EmulateEfuseControllerBase::get_read_disable_mask(const ReadDisableBits& bits) {
    return bits.mask();
}

void EmulateEfuseControllerBase::check_rd_protection_area() {
    const std::uint64_t rd_dis = read_field("RD_DIS").as_uint();
    for (const BlockDefinition& row : Blocks.BLOCKS) {
        BlockWords bits = read_block(row.id);
        if (row.read_disable_bit.present() &&
            (rd_dis & get_read_disable_mask(row.read_disable_bit))) {
            set_read_disable_bits(bits, rd_dis, row);
        } else {
            for (const Field& field : Fields->EFUSES) {
                if (field.block != row.id || field.is_calculated()) continue;
                if (rd_dis & get_read_disable_mask(field.read_disable_bit)) {
                    set_bit_range(bits, field_first_bit(field), field_width(field), false);
                }
            }
        }
        overwrite_mem_from_block(row, bits);
    }
}

}  // namespace orvex
