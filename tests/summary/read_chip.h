#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/fake_chip.h"

namespace orvex::testing {

inline Field described(Field f, std::string category, std::string description,
                       std::optional<FieldDictionary> dict = std::nullopt) {
    f.category = std::move(category);
    f.description = std::move(description);
    f.dictionary = std::move(dict);
    return f;
}

// The fields of the small read-test chip: a few categories whose titles sort differently from
// their texts, a key block protected in two halves, byte fields and a long description.
inline std::vector<Field> read_chip_records() {
    const std::string long_desc =
        "Delay after flash power-up before the chip reads the flash; each step is two "
        "milliseconds long";
    return {
        described(record("WR_DIS", 0, 0, 0, 32, "uint:32"), "security", "Write protection"),
        described(record("RD_DIS", 0, 1, 0, 7, "uint:7", 0), "security", "Read protection"),
        described(record("DIS_DOWNLOAD_MODE", 0, 1, 7, 1, "bool", 1), "security",
                  "Disable download mode"),
        described(record("KEY_PURPOSE_0", 0, 1, 16, 4, "uint:4", 6), "security",
                  "Purpose of BLOCK_KEY0", FieldDictionary{{0, "USER"}, {4, "XTS_AES_128_KEY"}}),
        described(record("FLASH_TPUW", 0, 2, 0, 4, "uint:4", 7), "flash", long_desc),
        described(record("SPI_PAD_CLK", 0, 2, 4, 6, "uint:6"), "spi pad", "SPI clock pad"),
        described(record("BLOCK_KEY0", 1, 0, 0, 256, "bytes:32", 2, ReadDisableBits::list({0, 1}),
                         "keyblock"),
                  "security", "Key0 or user data"),
        described(record("CUSTOM_MAC", 2, 0, 0, 48, "bytes:6", 3), "MAC", "Custom MAC"),
        described(record("USER_DATA", 2, 2, 0, 64, "bytes:8", 3), "identity", "User data"),
    };
}

// Register address of word `word` of block `block` in the fake chip.
inline std::uint32_t word_addr(int block, int word) {
    return 0x1000 + 0x100 * block + 4 * word;
}

// The read-test chip over the fake link. The coding check reports the errors scripted in
// `errors` (block -> num_errors, fail) and `block0_error_word1`; a burn clears a block's errors,
// as re-writing a block repairs its coding.
class ReadChip : public TestEfuses {
  public:
    explicit ReadChip(std::shared_ptr<FakeLink> link, std::string closing = "")
        : TestEfuses(std::move(link), 4, BlockCoding::ReedSolomon, test_block_rows(),
                     read_chip_records()),
          closing_(std::move(closing)) {}

    std::map<int, std::pair<int, bool>> errors;
    std::uint32_t block0_error_word1 = 0;
    int coding_checks = 0;

    bool get_coding_scheme_warnings(bool silent) override {
        ++coding_checks;
        bool any = false;
        for (auto& blk : blocks) {
            auto it = errors.find(blk->id);
            blk->num_errors = it == errors.end() ? 0 : it->second.first;
            blk->fail = it != errors.end() && it->second.second;
            any = any || blk->fail || blk->num_errors != 0;
        }
        blocks[0]->error_bits = BitString::from_words({0, block0_error_word1, 0, 0, 0, 0});
        if (!silent && any) log::print_text("Error(s) in BLOCK...");
        return any;
    }
    void program(int block) override {
        TestEfuses::program(block);
        errors.erase(block);
        if (block == 0) block0_error_word1 = 0;
    }
    std::string summary() override { return closing_; }

  private:
    std::string closing_;
};

}  // namespace orvex::testing
