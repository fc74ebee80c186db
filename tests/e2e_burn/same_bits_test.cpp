// Two burn commands of one line that would write the same bits are refused before anything is
// staged, with or without --force-write-always: the chip would otherwise hold the OR of two values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/virtual_chip_runs.h"

namespace orvex {
namespace {

using testing::Chip;
using testing::ProgramRun;

using Words = std::vector<std::string>;

struct Line {
    const char* chip;
    std::vector<Words> commands;  // "{k32}", "{k64}", "{k16}" and "{d16}" stand for data files
    bool refused;
};

const Line kLines[] = {
    // A 512-bit key's second half goes to the next free block, which the second command names.
    {"wexa",
     {{"burn-key", "BLOCK_KEY0", "{k64}", "XTS_AES_256_KEY"},
      {"burn-key", "BLOCK_KEY1", "{k32}", "HMAC_UP"}},
     true},
    {"sorvin",
     {{"burn-block-data", "BLOCK_KEY2", "{k32}"},
      {"burn-key", "BLOCK_KEY2", "{k32}", "USER", "--no-read-protect"}},
     true},
    // The same key-purpose field.
    {"sorvin",
     {{"burn-efuse", "KEY_PURPOSE_1", "HMAC_UP"}, {"burn-key", "BLOCK_KEY1", "{k32}", "USER"}},
     true},
    {"sorvin", {{"burn-efuse", "DIS_TWAI", "1"}, {"burn-efuse", "DIS_TWAI", "1"}}, true},
    {"sorvin", {{"burn-bit", "BLOCK3", "7"}, {"burn-block-data", "BLOCK3", "{k32}"}}, true},
    // The whole key block and its lower half.
    {"rostik",
     {{"burn-key", "BLOCK_KEY0", "{k32}", "USER", "--no-write-protect"},
      {"burn-key", "BLOCK_KEY0", "{k16}", "XTS_AES_128_KEY_DERIVED_FROM_128_EFUSE_BITS"}},
     true},
    // The custom MAC lies in the block of a key.
    {"lumet", {{"burn-key", "BLOCK3", "{k32}"}, {"burn-custom-mac", "AA:CD:EF:01:02:03"}}, true},

    // Different bits of one block, different key blocks, a second half in a block nobody names:
    // burned as asked.
    {"sorvin",
     {{"burn-block-data", "BLOCK3", "{d16}", "--offset", "16"}, {"burn-bit", "BLOCK3", "0", "1"}},
     false},
    {"sorvin",
     {{"burn-key", "BLOCK_KEY0", "{k32}", "XTS_AES_128_KEY"},
      {"burn-key", "BLOCK_KEY1", "{k32}", "HMAC_UP"},
      {"burn-efuse", "DIS_TWAI", "1"}},
     false},
    {"wexa",
     {{"burn-key", "BLOCK_KEY0", "{k64}", "XTS_AES_256_KEY"},
      {"burn-key", "BLOCK_KEY2", "{k32}", "HMAC_UP"}},
     false},
};

std::string quoted(const Words& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return "'" + text + "'";
}

TEST(SameBits, TwoCommandsWritingTheSameBitsAreRefusedWithOrWithoutForce) {
    for (const Line& line : kLines) {
        for (const bool force : {false, true}) {
            SCOPED_TRACE(quoted(line.commands.front()) + " then " + quoted(line.commands.back()) +
                         (force ? " forced" : ""));
            Chip chip(line.chip);
            const auto file = [&chip](const std::string& word) {
                if (word == "{k64}") return chip.data_file("k64.bin", std::string(64, '\x5a'));
                if (word == "{k32}") return chip.data_file("k32.bin", std::string(32, '\x3c'));
                if (word == "{k16}") return chip.data_file("k16.bin", std::string(16, '\x66'));
                if (word == "{d16}") return chip.data_file("d16.bin", std::string(16, '\x81'));
                return word;
            };
            Words line_words;
            std::vector<Words> typed;
            for (Words command : line.commands) {
                for (std::string& word : command) word = file(word);
                if (force && command.front() != "burn-efuse") {
                    command.push_back("--force-write-always");
                }
                typed.push_back(command);
                line_words.insert(line_words.end(), command.begin(), command.end());
            }
            const std::string before = chip.file_bytes();
            const ProgramRun r = chip.burn(line_words);
            if (!line.refused) {
                EXPECT_EQ(r.code, 0) << r.out << r.err;
                continue;
            }
            EXPECT_EQ(r.code, 2) << r.out << r.err;
            EXPECT_EQ(chip.file_bytes(), before);
            EXPECT_EQ(r.out.find("=== Run"), std::string::npos) << "a command ran: " << r.out;
            EXPECT_NE(r.err.find(quoted(typed[0])), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(quoted(typed[1])), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("Two commands of one line must not write the same bits"),
                      std::string::npos)
                << r.err;
        }
    }
}

}  // namespace
}  // namespace orvex
