// A key burned over one already in its block is refused or, when forced, burned with a log of the
// block's bits: none of those messages may show key bits unless --show-sensitive-info is given.
// --debug prints every register the run reads and writes; it shows no key byte either.
#include <gtest/gtest.h>

#include <cctype>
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

// Any four bytes of the key in a row, in either byte order, as hexadecimal (joined or a byte at a
// time) or raw: a key's word, its block's value text and its byte list all contain such a run.
bool shows_any_of(const std::string& text, const std::string& key) {
    static const char* const kDigits = "0123456789abcdef";
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& order : {key, std::string(key.rbegin(), key.rend())}) {
        for (std::size_t i = 0; i + 4 <= order.size(); ++i) {
            std::string joined, spaced;
            for (std::size_t j = i; j < i + 4; ++j) {
                const auto b = static_cast<unsigned char>(order[j]);
                const std::string hex = {kDigits[b >> 4], kDigits[b & 0xf]};
                joined += hex;
                spaced += (spaced.empty() ? "" : " ") + hex;
            }
            if (lower.find(joined) != std::string::npos ||
                lower.find(spaced) != std::string::npos ||
                text.find(order.substr(i, 4)) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

// Bytes without a repeated pair, none of them zero, so no run of four is found by chance.
std::string secret_key(std::size_t length, unsigned seed) {
    std::string key;
    for (std::size_t i = 0; i < length; ++i) {
        key += static_cast<char>(0x11 + (seed * 37 + i * 53 + (i * i) % 29) % 0xee);
    }
    return key;
}

struct DebugBurn {
    const char* chip;
    std::size_t key_length;
    // The burn, with "{key}" for the key file and "{manifest}" for a manifest naming it.
    std::vector<std::string> burn;
    const char* later_field;  // a bit a later run burns, reading the key block along the way
};

const DebugBurn kDebugBurns[] = {
    {"sorvin",
     32,
     {"burn-key", "BLOCK_KEY1", "{key}", "XTS_AES_128_KEY", "--no-read-protect"},
     "DIS_DIRECT_BOOT"},
    {"wexa",
     64,
     {"burn-key", "BLOCK_KEY0", "{key}", "XTS_AES_256_KEY", "--no-read-protect"},
     "DIS_TWAI"},
    {"sorvin", 32, {"burn-key", "BLOCK_KEY2", "{key}", "USER"}, "DIS_TWAI"},
    {"rostik",
     32,
     {"burn-key", "BLOCK_KEY0", "{key}", "USER", "--no-write-protect"},
     "DIS_DIRECT_BOOT"},
    {"lumet", 32, {"burn-key", "BLOCK3", "{key}", "--no-protect-key"}, "DIS_BT"},
    {"sorvin", 32, {"apply-config", "{manifest}"}, "DIS_ICACHE"},
};

TEST(KeySecrecy, DebugOutputOfAKeyBurnHoldsNoKeyByteUnlessAskedToShow) {
    unsigned seed = 1;
    for (const DebugBurn& c : kDebugBurns) {
        for (const bool show : {false, true}) {
            SCOPED_TRACE(std::string(c.chip) + " " + c.burn.front() + (show ? " shown" : ""));
            if (show && c.burn.front() == "apply-config") continue;  // it takes no such option
            Chip chip(c.chip);
            const std::string key = secret_key(c.key_length, seed++);
            const std::string key_file = chip.data_file("k.bin", key);
            const std::string manifest = chip.data_file(
                "m.yaml", "chip: sorvin\nkeys:\n  BLOCK_KEY3:\n    purpose: HMAC_UP\n    file: " +
                              key_file + "\n    read_protect: false\n");
            std::vector<std::string> command;
            for (const std::string& word : c.burn) {
                command.push_back(word == "{key}"        ? key_file
                                  : word == "{manifest}" ? manifest
                                                         : word);
            }
            if (show) command.push_back("--show-sensitive-info");
            const ProgramRun burn = chip.burn(command, {"--debug"});
            ASSERT_EQ(burn.code, 0) << burn.out << burn.err;
            EXPECT_NE(burn.out.find("read_regs"), std::string::npos) << "no debugging output";
            EXPECT_EQ(shows_any_of(burn.out + burn.err, key), show) << burn.out << burn.err;

            // The key block stayed readable: a later run's register dump reads it.
            const ProgramRun later = chip.burn({"burn-efuse", c.later_field, "1"}, {"--debug"});
            ASSERT_EQ(later.code, 0) << later.out << later.err;
            EXPECT_FALSE(shows_any_of(later.out + later.err, key)) << later.out;
        }
    }
}

}  // namespace
}  // namespace orvex
