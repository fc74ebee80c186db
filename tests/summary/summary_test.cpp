/*
 * Tests the summary command in its table, JSON and single-value forms, on the console and into
 * files, and the making of category titles. The fixture writes the register words into a FakeLink
 * before it builds the chip: a write-protected field, a key block with its first half hidden and a
 * MAC address that spans two words. The table tests compare whole output text, so column widths,
 * trailing spaces and blank lines count. Refused names are also checked to leave the log empty and
 * create no file.
 */
#include "ops/summary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/fatal_error.h"
#include "summary/read_chip.h"
#include "support/scratch_dir.h"

namespace orvex::testing {
namespace {

class SummaryTest : public ::testing::Test {
  protected:
    SummaryTest() {
        link->mem[word_addr(0, 0)] = 0x2;              // WR_DIS: DIS_DOWNLOAD_MODE locked
        // RD_DIS bit 0 hides the first 16 bytes of BLOCK_KEY0; bit 1, which guards the other 16,
        // stays clear.
        link->mem[word_addr(0, 1)] = 0x1 | (1U << 7);  // RD_DIS bit 0, DIS_DOWNLOAD_MODE
        link->mem[word_addr(0, 2)] = 0x5;              // FLASH_TPUW
        link->mem[word_addr(2, 0)] = 0x44332211;       // CUSTOM_MAC 11 22 33 44 55 66
        // The MAC ends in the low half of word 1, where 0x6655 gives 55 66. USER_DATA starts at
        // word 2 and stays zero.
        link->mem[word_addr(2, 1)] = 0x6655;
        chip = std::make_unique<ReadChip>(link, "Closing line");
    }

    std::string run(const std::vector<std::string>& names = {},
                    const std::string& format = "summary",
                    const std::optional<std::filesystem::path>& file = std::nullopt) {
        LogCapture log;
        commands::summary(*chip, names, format, file);
        return log.text();
    }

    std::filesystem::path temp_path(const std::string& name) const { return scratch / name; }
    ScratchDir scratch;

    std::shared_ptr<FakeLink> link = std::make_shared<FakeLink>();
    std::unique_ptr<ReadChip> chip;
};

const char* const kHeading =
    "EFUSE_NAME (Block) Description  = [Meaningful Value] [Readable/Writeable] (Hex Value)\n"
    "----------------------------------------------------------------------------------------\n";

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(SummaryTest, TableGroupsCategoriesByTitleWithMaskingAndContinuationLines) {
    // Sections are ordered by title: Flash comes before Mac, although the text MAC would sort
    // before flash. Fields within a section keep the order of the records. A description is cut
    // after 50 characters, even inside a word, and goes on in the same column. The six bytes of
    // CUSTOM_MAC fit on the field's line, while the eight of USER_DATA take a line of their own.
    // BLOCK_KEY0 shows -/W although half of it can be read. The raw string holds trailing spaces
    // that an editor must not strip.
    const std::string expected = std::string(kHeading) +
                                 R"(Flash fuses:
FLASH_TPUW (BLOCK0)                                Delay after flash power-up before the chip reads t = 5 R/W (0x5)
                                                   he flash; each step is two milliseconds long      

Identity fuses:
USER_DATA (BLOCK2)                                 User data                                         
   = 00 00 00 00 00 00 00 00 R/W 

Mac fuses:
CUSTOM_MAC (BLOCK2)                                Custom MAC                                         = 11 22 33 44 55 66 R/W 

Security fuses:
WR_DIS (BLOCK0)                                    Write protection                                   = 2 R/W (0x00000002)
RD_DIS (BLOCK0)                                    Read protection                                    = 1 R/W (0b0000001)
DIS_DOWNLOAD_MODE (BLOCK0)                         Disable download mode                              = True R/- (0b1)
KEY_PURPOSE_0 (BLOCK0)                             Purpose of BLOCK_KEY0                              = USER R/W (0x0)
BLOCK_KEY0 (BLOCK1)
  Purpose: 0
                  Key0 or user data                                 
   = ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 -/W 

Spi Pad fuses:
SPI_PAD_CLK (BLOCK0)                               SPI clock pad                                      = 0 R/W (0b000000)

Closing line
)";
    EXPECT_EQ(run(), expected);
}

// The blank line that ends a section is part of this text, so the closing line can follow
// directly.
const char* const kDownloadModeOnly =
    "Security fuses:\n"
    "DIS_DOWNLOAD_MODE (BLOCK0)                         Disable download mode             "
    "                 = True R/- (0b1)\n\n";

TEST_F(SummaryTest, FilteringKeepsOnlyCategoriesWithShownFields) {
    EXPECT_EQ(run({"DIS_DOWNLOAD_MODE"}),
              std::string(kHeading) + kDownloadModeOnly + "Closing line\n");
}

// A name that matches no field fails in every form before anything is printed or written.
TEST_F(SummaryTest, ANameThatMatchesNoFieldFailsBeforeAnythingIsShown) {
    const auto file = temp_path("never.txt");
    for (const std::string format : {"summary", "json", "value_only"}) {
        for (const bool to_file : {false, true}) {
            SCOPED_TRACE(format + (to_file ? " to a file" : ""));
            LogCapture log;
            try {
                commands::summary(*chip, {"DIS_DOWNLAOD_MODE"}, format,
                                  to_file ? std::optional(file) : std::nullopt);
                FAIL() << "an unknown name was accepted";
            } catch (const FatalError& e) {
                EXPECT_STREQ(e.what(),
                             "Invalid eFuse name 'DIS_DOWNLAOD_MODE'.\n"
                             "Did you mean 'DIS_DOWNLOAD_MODE'?");
            }
            EXPECT_EQ(log.text(), "");
            EXPECT_FALSE(std::filesystem::exists(file));
        }
    }
}

TEST_F(SummaryTest, ValueOnlyPrintsOneMaskedValueAndNeedsExactlyOneName) {
    EXPECT_EQ(run({"CUSTOM_MAC"}, "value_only"), "11 22 33 44 55 66\n");
    EXPECT_EQ(run({"DIS_DOWNLOAD_MODE"}, "value_only"), "True\n");
    // 51 characters are 17 groups of three: the 16 hidden bytes and the first readable one.
    EXPECT_EQ(run({"BLOCK_KEY0"}, "value_only").substr(0, 51),
              "?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? 00 ");

    // The first element names its type so that the type of the list can be deduced. Both counts,
    // zero and two, are refused before a file is created.
    for (const auto& names : {std::vector<std::string>{}, {"WR_DIS", "RD_DIS"}}) {
        LogCapture log;
        try {
            commands::summary(*chip, names, "value_only", temp_path("never.txt"));
            FAIL() << "value_only accepted " << names.size() << " names";
        } catch (const FatalError& e) {
            EXPECT_STREQ(e.what(), "The 'value_only' format can be used exactly for one eFuse.");
        }
        EXPECT_EQ(log.text(), "");
        EXPECT_FALSE(std::filesystem::exists(temp_path("never.txt")));
    }
}

TEST_F(SummaryTest, JsonHasSortedMembersAndKeepsMaskedValuesAsText) {
    chip->lookup("SPI_PAD_CLK").description = "Pad für SPI";
    std::string out = run({}, "json");
    // On an empty string, size() - 2 would wrap round and substr would throw.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.substr(out.size() - 2), "}\n");  // the document, then an empty console line
    EXPECT_NE(out.find("\"description\": \"Pad f\\u00fcr SPI\""), std::string::npos);
    // The raw text is compared to see the order: 2 + 20 + 24 + 20 = 66 characters reach the end of
    // the block line.
    EXPECT_EQ(out.substr(0, 66),
              "{\n    \"BLOCK_KEY0\": {\n        \"bit_len\": 256,\n        \"block\": 1,\n");

    auto doc = nlohmann::json::parse(out);
    ASSERT_EQ(doc.size(), 9u);
    const std::vector<std::string> members = {"bit_len",    "block", "category", "description",
                                              "efuse_type", "name",  "pos",      "readable",
                                              "value",      "word",  "writeable"};
    // nlohmann::json keeps object keys sorted after parsing, so this loop checks which members an
    // entry has; their order in the output shows in the raw text above.
    for (const auto& [name, entry] : doc.items()) {
        std::vector<std::string> keys;
        for (const auto& [key, _] : entry.items()) keys.push_back(key);
        EXPECT_EQ(keys, members) << name;
    }
    EXPECT_EQ(doc["WR_DIS"]["value"], 2);
    EXPECT_EQ(doc["DIS_DOWNLOAD_MODE"]["value"], true);
    EXPECT_EQ(doc["DIS_DOWNLOAD_MODE"]["writeable"], false);
    EXPECT_EQ(doc["KEY_PURPOSE_0"]["value"], "USER");
    EXPECT_EQ(doc["CUSTOM_MAC"]["value"], "11 22 33 44 55 66");
    // JSON keeps the category as stored, while the table shows the title Mac.
    EXPECT_EQ(doc["CUSTOM_MAC"]["category"], "MAC");
    EXPECT_EQ(doc["FLASH_TPUW"]["efuse_type"], "uint:4");
    EXPECT_EQ(doc["BLOCK_KEY0"]["readable"], false);
    EXPECT_EQ(doc["BLOCK_KEY0"]["value"].get<std::string>().substr(0, 6), "?? ?? ");
    EXPECT_EQ(doc["BLOCK_KEY0"]["word"], 0);

    auto filtered = nlohmann::json::parse(run({"RD_DIS"}, "json"));
    EXPECT_EQ(filtered.size(), 1u);
}

TEST_F(SummaryTest, FileOutputLeavesOnlyProgressOnTheConsole) {
    auto table = temp_path("out.txt");
    EXPECT_EQ(run({"DIS_DOWNLOAD_MODE"}, "summary", table),
              "Saving eFuse values to " + table.string() + "\nDone\n");
    EXPECT_EQ(read_file(table), std::string(kHeading) + kDownloadModeOnly + "Closing line\n");

    auto json = temp_path("out.json");
    // The JSON form ends with an empty console line instead of Done, and the file itself ends at
    // the closing brace without a newline.
    EXPECT_EQ(run({"WR_DIS"}, "json", json), "Saving eFuse values to " + json.string() + "\n\n");
    std::string written = read_file(json);
    EXPECT_EQ(written.back(), '}');
    EXPECT_EQ(nlohmann::json::parse(written)["WR_DIS"]["value"], 2);

    EXPECT_THROW(run({}, "summary", temp_path("missing_dir") / "x.txt"), FatalError);
    std::filesystem::remove_all(table.parent_path());
}

TEST_F(SummaryTest, CodingErrorsAddTheWarningLineAfterTheClosingText) {
    // One error without the fail flag is enough for the warning. The first expected line comes
    // from the chip's own check, which prints before the heading.
    chip->errors[2] = {1, false};
    std::string out = run({"DIS_DOWNLOAD_MODE"});
    EXPECT_EQ(out, "Error(s) in BLOCK...\n" + std::string(kHeading) + kDownloadModeOnly +
                       "Closing line\nWARNING: Coding scheme has encoding bit error warnings\n");
}

TEST(CategoryTitle, CapitalisesEveryRunOfLetters) {
    // A space or digit ends a run, so flash2go becomes Flash2Go. Letters after the first are
    // lowered, so MAC becomes Mac.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"spi pad", "Spi Pad"}, {"MAC", "Mac"}, {"usb", "Usb"}, {"flash2go", "Flash2Go"}, {"", ""}};
    for (const auto& [in, out] : cases) EXPECT_EQ(commands::category_title(in), out);
}

}  // namespace
}  // namespace orvex::testing
