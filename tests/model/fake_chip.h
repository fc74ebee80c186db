/*
 * Builds an in-memory eFuse set for the model tests. Tables of block and field rows feed
 * TestEfuses, which keeps its registers in the memory of a FakeLink that the test also holds.
 * Tests put burned values into link->mem first and then construct the set over it. A burn goes
 * through program(), which copies the shared program buffer into the read registers, and
 * get_coding_scheme_warnings() afterwards turns scripted failures into block error state.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "efuse/definitions/field.h"
#include "efuse/model/efuse_block.h"
#include "efuse/model/efuse_controller.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "link/chip_link.h"
#include "support/log_capture.h"
#include "support/memory_link.h"
#include "support/test_chip.h"

namespace orvex::testing {

// A small test chip: BLOCK0 of 6 words, BLOCK_KEY0 (alias BLOCK4) of 8 words with two read-disable
// bits, BLOCK_USR_DATA of 8 words. Read registers at 0x1000 + 0x100 * id, one shared program
// buffer at 0x2000 (11 words), like the Reed-Solomon chips.
inline constexpr std::uint32_t PGM_BASE = 0x2000;

// Position in this list must equal the block id, because TestEfuses looks blocks up by index. The
// disable bits repeat those of the matching fields in test_field_records(), for example
// write-disable bit 2 for BLOCK_KEY0, so keep both tables in step.
inline std::vector<BlockDefinition> test_block_rows() {
    return {
        {"BLOCK0", {}, 0, 0x1000, PGM_BASE, std::nullopt, ReadDisableBits(), 6, std::nullopt},
        {"BLOCK_KEY0",
         {"BLOCK4"},
         1,
         0x1100,
         PGM_BASE,
         2,
         ReadDisableBits::list({0, 1}),
         8,
         "KEY_PURPOSE_0"},
        {"BLOCK_USR_DATA", {"BLOCK3"}, 2, 0x1200, PGM_BASE, 3, ReadDisableBits(), 8, std::nullopt},
    };
}

// The place is a 32-bit word index in the block plus a bit within that word: word 1, pos 8 is bit
// 40 of the block. Leaving out wr_dis gives a field that has no write-disable bit.
inline Field record(std::string name, int block, int word, int pos, int bit_len, std::string type,
                    std::optional<int> wr_dis = std::nullopt,
                    ReadDisableBits rd_dis = ReadDisableBits(), std::string class_type = "") {
    Field f;
    f.name = std::move(name);
    f.block = block;
    f.word = word;
    f.pos = pos;
    f.bit_len = bit_len;
    f.type = std::move(type);
    f.write_disable_bit = wr_dis;
    f.read_disable_bit = std::move(rd_dis);
    f.class_type = std::move(class_type);
    f.protection_register = f.name == "WR_DIS" || f.name == "RD_DIS";  // as in a definition file
    return f;
}

// Some rows overlap or share bits on purpose. USER_WORD is the first 32 bits of USER_DATA and both
// use write-disable bit 3, while RD_DIS itself is guarded by bit 0 of WR_DIS. WIDE_VALUE fills
// words 3 to 5, the end of BLOCK0.
inline std::vector<Field> test_field_records() {
    return {
        record("WR_DIS", 0, 0, 0, 32, "uint:32"),
        record("RD_DIS", 0, 1, 0, 7, "uint:7", 0),
        record("DIS_DOWNLOAD_MODE", 0, 1, 7, 1, "bool", 1),
        record("SPI_BOOT_CRYPT_CNT", 0, 1, 8, 3, "uint:3", 4, ReadDisableBits(), "bitcount"),
        record("SECURE_BOOT_EN", 0, 1, 11, 1, "bool", 5),
        record("ENABLE_SECURITY_DOWNLOAD", 0, 1, 12, 1, "bool", 5),
        record("KEY_PURPOSE_0", 0, 1, 16, 4, "uint:4", 6),
        record("FLASH_TWEAK", 0, 2, 0, 4, "uint:4", 7),
        record("SIGNED_TRIM", 0, 2, 4, 7, "int:7"),
        record("BLK_VERSION_MAJOR", 0, 2, 11, 2, "uint:2"),
        record("NOT_WRITE_PROTECTABLE", 0, 2, 13, 1, "bool"),
        record("WIDE_VALUE", 0, 3, 0, 96, "uint:96"),
        record("BLOCK_KEY0", 1, 0, 0, 256, "bytes:32", 2, ReadDisableBits::list({0, 1}),
               "keyblock"),
        record("USER_DATA", 2, 0, 0, 256, "bytes:32", 3),
        record("USER_WORD", 2, 0, 0, 32, "bytes:4", 3),
    };
}

// An eFuse set over the fake link that is its own controller: a burn ORs the program buffer into
// the block's read registers, as a chip burns fuses. Failures and stuck bits are scripted.
class TestEfuses : public KovaEfusesBase, public EfuseController {
  public:
    explicit TestEfuses(std::shared_ptr<FakeLink> link_, int scheme = 4,
                        BlockCoding coding = BlockCoding::ReedSolomon,
                        std::vector<BlockDefinition> rows = test_block_rows(),
                        std::vector<Field> records = test_field_records(),
                        const ChipDescription& chip = test_chip())
        : KovaEfusesBase(chip, link_, false, false, true), link(std::move(link_)), scheme_(scheme) {
        // Blocks come before fields, so the block list is complete when create() receives *this.
        for (const auto& row : rows)
            blocks.push_back(std::make_unique<EfuseBlock>(*this, row, coding));
        for (const auto& r : records)
            efuses.push_back(EfuseFieldBase::create<EfuseFieldBase>(*this, r));
    }

    std::shared_ptr<FakeLink> link;
    std::vector<int> burned_blocks;                    // program calls
    std::vector<std::vector<std::uint32_t>> programs;  // program buffer at each call
    std::set<int> failing_blocks;                      // reported as failed after a burn
    std::map<int, std::uint32_t> stuck_low_mask;       // bits of word 0 that never burn
    int reads = 0;

    EfuseController& controller() override { return *this; }
    // The snapshot takes all 11 buffer words, but only the block's own length is burned: 6 words
    // for BLOCK0, 8 for the others. A block longer than 11 words would index past the snapshot.
    // The buffer itself is left as it was.
    void program(int block) override {
        burned_blocks.push_back(block);
        std::vector<std::uint32_t> program;
        for (int i = 0; i < 11; ++i) program.push_back(link->mem[PGM_BASE + 4 * i]);
        programs.push_back(program);
        EfuseBlockBase& blk = *blocks.at(block);
        for (int i = 0; i < blk.get_block_len() / 4; ++i) {
            std::uint32_t word = program[i];
            // Masked bits are dropped from the new word only: with mask 0x1, a programmed 0x5
            // burns 0x4. Bits already set in the register stay set.
            if (i == 0 && stuck_low_mask.count(block)) word &= ~stuck_low_mask[block];
            link->mem[blk.rd_addr + 4 * i] |= word;
        }
        // A listed block starts to report failure only once it has been burned, and it keeps
        // failing for the life of this object.
        if (failing_blocks.count(block)) scripted_fail_.insert(block);
    }
    void efuse_read() override { ++reads; }
    int read_coding_scheme() override { return scheme_; }
    // BLOCK0 reports errors per bit through error_bits, the other blocks through one fail flag.
    // That flag is recomputed on each call, and the bool argument has no effect.
    bool get_coding_scheme_warnings(bool) override {
        bool any = false;
        for (auto& blk : blocks) {
            if (blk->id == 0) continue;
            blk->fail = scripted_fail_.count(blk->id) != 0;
            any = any || blk->fail;
        }
        if (scripted_fail_.count(0)) {
            blocks[0]->error_bits->set(0);
            blocks[0]->num_errors = 1;
            any = true;
        }
        return any;
    }

  private:
    int scheme_;
    std::set<int> scripted_fail_;
};

// Feeds the confirmation prompt for one test.
class ConfirmInput {
  public:
    // The prompt gets a pointer to in_, so this object must outlive the code that asks. Use one at
    // a time, since the destructor clears the shared setting whichever object set it.
    explicit ConfirmInput(std::string text) : in_(std::move(text)) {
        KovaEfusesBase::set_confirm_input(&in_);
    }
    ~ConfirmInput() { KovaEfusesBase::set_confirm_input(nullptr); }
    std::istringstream& stream() { return in_; }

  private:
    std::istringstream in_;
};

}  // namespace orvex::testing
