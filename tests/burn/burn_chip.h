/*
 * Builds a small eFuse set on which the burn commands can run without a chip. A block table and a
 * field table are handed to the TestEfuses base, which works over a FakeLink whose memory plays
 * the read registers. The two tables must agree: fields refer to blocks by number, and both carry
 * the same protection bit numbers. A test prepares earlier burns with burned(), runs a command,
 * then looks at pending() and at the burned_blocks list of the base.
 */
#pragma once

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "efuse/fields/efuse_key_purpose_field.h"
#include "efuse/model/efuse_block_base.h"
#include "model/fake_chip.h"

namespace orvex::testing {

// Gives each block its own 0x100-byte window, for example 0x1500 for block 5; 8 words take 0x20
// bytes, so windows do not overlap. burned() relies on the same addresses as the block table.
inline std::uint32_t read_addr(int block) {
    return 0x1000 + 0x100 * static_cast<std::uint32_t>(block);
}

// Four key blocks (BLOCK_KEY0..3, aliases BLOCK4..7), a user block with eight small fields and a
// plain read-protectable BLOCK2; BLOCK0 holds the protection fields, four key purposes and the
// switches the commands treat specially.
inline std::vector<BlockDefinition> burn_block_rows() {
    std::vector<BlockDefinition> rows = {{"BLOCK0",
                                          {},
                                          0,
                                          read_addr(0),
                                          PGM_BASE,
                                          std::nullopt,
                                          ReadDisableBits(),
                                          6,
                                          std::nullopt}};
    // Key block k is block 1 + k, write-protected by WR_DIS bit 2 + k and read-protected by RD_DIS
    // bit k. For k = 2 that is BLOCK_KEY2, alias BLOCK6, block 3, WR_DIS bit 4 and RD_DIS bit 2.
    for (int k = 0; k < 4; ++k) {
        rows.push_back({"BLOCK_KEY" + std::to_string(k),
                        {"BLOCK" + std::to_string(4 + k)},
                        1 + k,
                        read_addr(1 + k),
                        PGM_BASE,
                        2 + k,
                        ReadDisableBits(k),
                        8,
                        "KEY_PURPOSE_" + std::to_string(k)});
    }
    rows.push_back({"BLOCK_USR_DATA",
                    {"BLOCK3"},
                    5,
                    read_addr(5),
                    PGM_BASE,
                    6,
                    ReadDisableBits(),
                    8,
                    std::nullopt});
    rows.push_back(
        {"BLOCK2", {}, 6, read_addr(6), PGM_BASE, 7, ReadDisableBits(4), 8, std::nullopt});
    return rows;
}

// After the name come block, word, first bit and length, then the type and the WR_DIS bit that
// locks the field. NO_PROTECTION has no such bit. HIDDEN_TRIM lies in BLOCK0 but shares RD_DIS bit
// 4 with BLOCK2, so burning that bit hides both.
inline std::vector<Field> burn_field_records() {
    std::vector<Field> r = {
        record("WR_DIS", 0, 0, 0, 32, "uint:32"),
        record("RD_DIS", 0, 1, 0, 5, "uint:5", 0),
        record("DIS_DOWNLOAD_MODE", 0, 1, 7, 1, "bool", 1),
        record("ENABLE_SECURITY_DOWNLOAD", 0, 1, 8, 1, "bool", 1),
        record("SPI_BOOT_CRYPT_CNT", 0, 1, 9, 3, "uint:3", 8, ReadDisableBits(), "bitcount"),
        record("SECURE_BOOT_EN", 0, 1, 12, 1, "bool", 9),
        record("ABS_DONE_0", 0, 1, 13, 1, "bool", 10),
        record("ABS_DONE_1", 0, 1, 14, 1, "bool", 10),
        record("XTS_KEY_LENGTH_256", 0, 1, 15, 1, "bool", 11),
        record("UART_DOWNLOAD_DIS", 0, 1, 16, 1, "bool", 11),
        record("FLASH_TWEAK", 0, 3, 0, 4, "uint:4", 16),
        record("NO_PROTECTION", 0, 3, 4, 1, "bool"),
        record("HIDDEN_TRIM", 0, 3, 8, 4, "uint:4", 17, ReadDisableBits(4)),
    };
    // The four purposes share word 2 of BLOCK0, 4 bits each: KEY_PURPOSE_1 sits in bits 4 to 7, so
    // a test presets it with a value shifted left by 4.
    for (int k = 0; k < 4; ++k) {
        r.push_back(record("KEY_PURPOSE_" + std::to_string(k), 0, 2, 4 * k, 4, "uint:4", 12 + k));
    }
    for (int k = 0; k < 4; ++k) {
        r.push_back(record("BLOCK_KEY" + std::to_string(k), 1 + k, 0, 0, 256, "bytes:32", 2 + k,
                           ReadDisableBits(k), "keyblock"));
    }
    // Overlaps the upper half of BLOCK_KEY0, words 4 to 7, and so has the same protection bits.
    r.push_back(
        record("BLOCK_KEY0_HI_128", 1, 4, 0, 128, "bytes:16", 2, ReadDisableBits(0), "keyblock"));
    // One byte per field, four to a word: i = 5 gives USR_F in word 1 from bit 8. The seven fields
    // end at byte 6, and CUSTOM_MAC starts at byte 8, so they do not overlap.
    for (int i = 0; i < 7; ++i) {
        r.push_back(record(std::string("USR_") + static_cast<char>('A' + i), 5, i / 4, 8 * (i % 4),
                           8, "uint:8", 6));
    }
    r.push_back(record("CUSTOM_MAC", 5, 2, 0, 48, "bytes:6", 6));
    r.push_back(record("BLOCK2", 6, 0, 0, 256, "bytes:32", 7, ReadDisableBits(4)));
    for (auto& f : r) f.description = f.name + " description";
    return r;
}

// The eFuse set over a FakeLink, with a switch for the chip's incompatibility answer.
class BurnEfuses : public TestEfuses {
  public:
    // The set of the chip family `link_` poses as, or of the test chip.
    explicit BurnEfuses(std::shared_ptr<FakeLink> link_)
        : TestEfuses(link_, 4, BlockCoding::ReedSolomon, burn_block_rows(), burn_field_records(),
                     chip_named(link_->chip_name)),
          named(std::move(link_)) {
        postpone = true;
        const std::vector<Field> records = burn_field_records();
        // Swaps the plain key-purpose fields for the chips' own field class. The index is used for
        // both lists, so this relies on the base keeping its fields in the order of the records.
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (records[i].name.starts_with("KEY_PURPOSE_")) {
                efuses[i] = EfuseFieldBase::create<EfuseKeyPurposeField>(*this, records[i],
                                                                         purpose_traits());
            }
        }
    }
    // Static because the constructor calls it for a base argument, before the object exists.
    // "LUMET" becomes "lumet" for the lookup, and an unknown name falls back to the test chip.
    static const ChipDescription& chip_named(std::string display_name) {
        for (char& c : display_name) c = static_cast<char>(std::tolower(c));
        const ChipDescription* chip = find_chip_description(display_name);
        return chip ? *chip : test_chip();
    }
    // Key purposes named as on the chips, through the chips' key-purpose field.
    static const FieldTraits& purpose_traits() {
        static constexpr KeyPurposeRow kRows[] = {
            named_purpose("USER"), named_purpose("XTS_AES_128_KEY"), named_purpose("HMAC_DOWN_ALL"),
            named_purpose("SECURE_BOOT_DIGEST0")};
        // The traits keep a pointer to this table, so rows, table and traits are all static and
        // live until the program ends.
        static const KeyPurposeTable table({kRows}, {});
        static const FieldTraits traits = [] {
            FieldTraits t;
            t.key_purposes = &table;
            return t;
        }();
        return traits;
    }
    // Kept so that burned() can write to the link's memory. It is moved in after the base has been
    // built, as bases are initialised before members.
    std::shared_ptr<FakeLink> named;
    bool incompatible = false;
    bool is_efuses_incompatible_for_burn() override { return incompatible; }

    // Puts `word` into a block's read registers, as if burned earlier, and reads it in.
    void burned(int block, int word, std::uint32_t value) {
        // ORed in because eFuse bits go from 0 to 1 and never back, so repeated calls add up.
        // Words are 4 bytes apart: word 7 of block 3 is at 0x131c.
        named->mem[read_addr(block) + 4 * static_cast<std::uint32_t>(word)] |= value;
        // Blocks first, then fields, so that the fields are brought up to date with the registers
        // just changed.
        read_blocks();
        update_efuses();
    }
    // Returns copies in block order, a snapshot that later staging does not change.
    std::vector<BitString> pending() const {
        std::vector<BitString> out;
        for (const auto& b : blocks) out.push_back(b->write_bits);
        return out;
    }
};

}  // namespace orvex::testing
