// A key burned over one already in its block is refused or, when forced, burned with a log of the
// block's bits: none of those messages may show key bits unless --show-sensitive-info is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/virtual_chip_runs.h"

namespace orvex {
namespace {

using testing::Chip;
using testing::ProgramRun;

// Keys of one repeated byte, so that their bits (and the bits of the two ORed) are easy to spot
// in any hexadecimal text.
constexpr char kFirstKey = 0x5a;
constexpr char kSecondKey = 0x3c;
const std::vector<std::string> kKeyBitTexts = {"5a5a5a5a", "3c3c3c3c", "7e7e7e7e"};

bool shows_key_bits(const std::string& text) {
    for (const std::string& bits : kKeyBitTexts) {
        if (text.find(bits) != std::string::npos) return true;
    }
    return false;
}

struct KeyBlock {
    const char* chip;
    const char* target;
    std::size_t key_length;
    std::vector<std::string> after_key;  // purpose and options after the key file
};

// The three ways of staging a key: a key-purpose block (Reed-Solomon coded), a half block, and a
// classic block under 3/4 coding (whose chunk log shows the bits too).
const KeyBlock kKeyBlocks[] = {
    {"sorvin", "BLOCK_KEY0", 32, {"XTS_AES_128_KEY", "--no-write-protect", "--no-read-protect"}},
    {"rostik", "BLOCK_KEY0", 32, {"USER", "--no-write-protect", "--no-read-protect"}},
    {"lumet", "BLOCK3", 24, {"--no-protect-key"}},
};

TEST(KeySecrecy, MessagesAboutAKeyBlockHideItsBitsUnlessAskedToShow) {
    for (const KeyBlock& block : kKeyBlocks) {
        for (const bool show : {false, true}) {
            SCOPED_TRACE(std::string(block.chip) + (show ? " shown" : " hidden"));
            Chip chip(block.chip);
            if (std::string(block.chip) == "lumet") {
                chip.burned({"burn-efuse", "CODING_SCHEME", "1"});  // 3/4 coding
            }
            auto burn_key = [&](char byte, std::vector<std::string> extra) {
                const std::string key(block.key_length, byte);
                std::vector<std::string> command = {
                    "burn-key", block.target, chip.data_file(std::to_string(byte) + ".bin", key)};
                command.insert(command.end(), block.after_key.begin(), block.after_key.end());
                command.insert(command.end(), extra.begin(), extra.end());
                return chip.burn(command);
            };
            ASSERT_EQ(burn_key(kFirstKey, {}).code, 0);

            std::vector<std::string> extra = {"--force-write-always"};
            if (show) extra.push_back("--show-sensitive-info");
            const ProgramRun r = burn_key(kSecondKey, extra);
            const std::string text = r.out + r.err;
            EXPECT_NE(text.find("contains some bits that cannot be cleared"), std::string::npos)
                << text;
            EXPECT_EQ(shows_key_bits(text), show) << text;
            if (!show) {
                EXPECT_NE(text.find("(value will be 0x????????"), std::string::npos) << text;
            }
        }
    }
}

}  // namespace
}  // namespace orvex
