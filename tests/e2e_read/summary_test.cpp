// `summary` of the built program on virtual chips: the table, the JSON document and the bare
// value, checked against each other and against the layout the table promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "e2e_read/read_runs.h"

namespace orvex::testing {
namespace {

// Runs summary in its three formats and uses the JSON document as the reference for the table. For
// each chip the first test parses the JSON, walks the table category by category and lets
// check_row rebuild each row from the field's JSON members, with table_value and raw_shape
// supplying the value and the raw form. check_row also moves the line index on, so a row it
// misreads throws off the rows after it. The remaining tests cover name filters, file output,
// masking of read-protected keys and the closing text.
const std::string kHeading =
    "EFUSE_NAME (Block) Description  = [Meaningful Value] [Readable/Writeable] (Hex Value)";
const std::string kDashes(88, '-');

// The text expected for a blank chip. For chips without one it is empty, yet the line end after it
// is still printed. The second text contains a line break and so covers two lines of the table.
std::string closing_text(const std::string& chip) {
    if (chip == "lumet") {
        return "Flash voltage (VDD_SDIO) determined by GPIO12 on reset (High for 1.8V, Low/NC for "
               "3.3V)";
    }
    if (chip == "pellix" || chip == "quarn") {
        return "Flash voltage (VDD_SPI) determined by GPIO45 on reset (GPIO45=High: VDD_SPI pin is "
               "powered from internal 1.8V LDO\nGPIO45=Low or NC: VDD_SPI pin is powered directly "
               "from VDD3P3_RTC_IO via resistor Rspi. Typically this voltage is 3.3 V).";
    }
    return "";
}

// Capitalises the first letter of each run of letters and lowers the rest. Anything that is not a
// letter ends the run, so "a_b" becomes "A_B" and "x2y" becomes "X2Y". The cast to unsigned char
// is needed because isalpha is undefined for negative values.
std::string title(const std::string& category) {
    std::string out = category;
    bool in_word = false;
    for (char& c : out) {
        const bool letter = std::isalpha(static_cast<unsigned char>(c)) != 0;
        if (letter) c = static_cast<char>(in_word ? std::tolower(c) : std::toupper(c));
        in_word = letter;
    }
    return out;
}

// The value as the table writes it, from the JSON value (nullopt: a fraction, whose text form
// is not pinned down by the document).
std::optional<std::string> table_value(const nlohmann::json& value) {
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    if (value.is_number_integer()) return value.dump();
    // Takes the bare text, since dump() would put quotes around it that the table does not have.
    if (value.is_string()) return value.get<std::string>();
    return std::nullopt;
}

// Gives a pattern for the raw value's form, not its digits. A length divisible by four is
// hexadecimal, so 32 bits need eight digits; any other length is binary, so 6 bits need six. Byte
// fields have no raw value, which leaves the pattern empty.
std::string raw_shape(const nlohmann::json& field) {
    const int bits = field["bit_len"].get<int>();
    if (field["efuse_type"].get<std::string>().rfind("bytes", 0) == 0) return "";
    return bits % 4 == 0 ? "\\(0x[0-9a-f]{" + std::to_string(bits / 4) + "}\\)"
                         : "\\(0b[01]{" + std::to_string(bits) + "}\\)";
}

std::string regex_escape(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// Checks the row of `field` that starts at lines[at] and returns the index after its lines.
std::size_t check_row(const std::vector<std::string>& lines, std::size_t at,
                      const nlohmann::json& field) {
    const std::string name = field["name"].get<std::string>();
    const std::string info = name + " (BLOCK" + std::to_string(field["block"].get<int>()) + ")";
    const std::string desc = field["description"].get<std::string>();
    // The info text is left-justified to 50 characters; a key block's info text runs over three
    // lines (name, purpose, a blank) and its padding follows that blank.
    std::string prefix = ljust(info, 50) + " ";
    // Only a key block has its info text alone on a line with a purpose line below it.
    if (lines[at] == info && at + 1 < lines.size() && lines[at + 1].rfind("  Purpose: ", 0) == 0) {
        // Counts the info text as one string: both lines, their two line ends and the final blank.
        // An info line of 19 characters and a purpose line of 15 make 37, which leaves 13 blanks
        // of padding. The min keeps the unsigned subtraction from wrapping when the text is longer
        // than 50.
        const std::size_t chars = info.size() + 1 + lines[at + 1].size() + 1 + 1;
        prefix = " " + std::string(50 - std::min<std::size_t>(chars, 50), ' ') + " ";
        at += 2;
    }
    const std::string& line = lines[at];
    EXPECT_EQ(line.substr(0, prefix.size()), prefix) << name;
    // The min keeps substr from throwing when the line is shorter than expected, so a bad row is
    // reported as a failed check.
    const std::string rest = line.substr(std::min(prefix.size(), line.size()));
    EXPECT_EQ(rest.substr(0, 50), ljust(desc.substr(0, 50), 50)) << name;
    const std::string permissions = std::string(field["readable"].get<bool>() ? "R" : "-") + "/" +
                                    (field["writeable"].get<bool>() ? "W" : "-");
    const auto value = table_value(field["value"]);
    std::string tail = rest.substr(std::min<std::size_t>(50, rest.size()));
    // A value of more than 20 characters moves to a line of its own. "00:00:00:00:00:00 (OK)" has
    // 22 and moves, while one of exactly 20 stays.
    const bool long_value = value && value->size() > 20;
    if (long_value) {
        EXPECT_EQ(tail, "") << name;
        // The separate line is indented by two blanks. Removing them leaves the same " = value"
        // form as on a single line, so one pattern serves both.
        tail = lines[++at].substr(2);
    }
    const std::string value_pattern = value ? regex_escape(*value) : "[-0-9.e]+";
    // A blank follows the permissions even when the raw value is empty, so rows of byte fields end
    // in a blank.
    EXPECT_TRUE(
        std::regex_match(tail, std::regex(" = " + value_pattern + " " + regex_escape(permissions) +
                                          " " + raw_shape(field))))
        << name << ": '" << tail << "'";
    ++at;
    // The rest of the description follows in pieces of 50, after the value line if there is one.
    // The indent of 51 is the info column plus its separating blank; a description of 120
    // characters takes two such lines.
    for (std::size_t from = 50; from < desc.size(); from += 50) {
        EXPECT_EQ(lines[at++], std::string(51, ' ') + ljust(desc.substr(from, 50), 50)) << name;
    }
    return at;
}

// ASSERT macros need a function that returns void, so a parse error is recorded as a failure and
// an empty object is returned. Callers that index into the result have to expect that.
nlohmann::json parse_json(const std::string& text) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        ADD_FAILURE() << e.what() << "\n" << text.substr(0, 400);
        return nlohmann::json::object();
    }
}

TEST(SummaryRun, EveryChipInAllThreeFormats) {
    const std::set<std::string> members = {"bit_len",    "block", "category", "description",
                                           "efuse_type", "name",  "pos",      "readable",
                                           "value",      "word",  "writeable"};
    for (const std::string& chip : all_chips()) {
        SCOPED_TRACE(chip);
        ScratchDir dir;
        const auto json_run = run_program(
            dir, virtual_chip(chip, dir / "efuse.bin", {"summary", "--format", "json"}));
        ASSERT_EQ(json_run.code, 0) << json_run.err;
        const std::string json_text = after_banner(json_run.out, "summary");
        const nlohmann::json doc = parse_json(json_text);
        ASSERT_TRUE(doc.is_object());
        ASSERT_FALSE(doc.empty());
        // Sorted members, four blanks per level, ": " and "," at line ends, then one line end.
        EXPECT_EQ(json_text, doc.dump(4) + "\n");
        for (const auto& [name, field] : doc.items()) {
            std::set<std::string> keys;
            // Collects the member names so that a missing member and an extra one both fail the
            // comparison.
            for (const auto& [key, value] : field.items()) keys.insert(key);
            EXPECT_EQ(keys, members) << name;
            EXPECT_EQ(field["name"], name);
        }

        const auto table_run = run_program(dir, virtual_chip(chip, dir / "efuse.bin", {"summary"}));
        ASSERT_EQ(table_run.code, 0) << table_run.err;
        const std::string table = after_banner(table_run.out, "summary");
        const std::string closing = closing_text(chip);
        ASSERT_TRUE(table.ends_with("\n\n" + closing + "\n")) << table.substr(table.size() - 200);
        // Removes the closing text and its line end before splitting, because that text may itself
        // span two lines. The empty line that ends the last category stays, so the loop below sees
        // every category end alike.
        auto lines = split_lines(table.substr(0, table.size() - closing.size() - 1));
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], kHeading);
        EXPECT_EQ(lines[1], kDashes);

        // Each category once, in title order, its rows in between and an empty line after it.
        std::map<std::string, std::vector<std::string>> rows_by_heading;
        std::vector<std::string> headings;
        std::size_t at = 2;
        // `at` is on a heading at the start of each round. The inner loop takes rows up to the
        // empty line, and check_row returns the index of the next row, however many lines the
        // current one used.
        while (at < lines.size()) {
            ASSERT_TRUE(lines[at].ends_with(" fuses:")) << at << ": " << lines[at];
            const std::string heading = lines[at++];
            headings.push_back(heading);
            while (at < lines.size() && !lines[at].empty()) {
                const std::string name = lines[at].substr(0, lines[at].find(' '));
                // Must stop the test: looking up a missing member in a const document is undefined
                // behaviour in nlohmann::json.
                ASSERT_TRUE(doc.contains(name)) << lines[at];
                rows_by_heading[heading].push_back(name);
                at = check_row(lines, at, doc[name]);
            }
            ++at;  // the empty line closing the category
        }
        EXPECT_TRUE(std::is_sorted(headings.begin(), headings.end()));
        // A heading that came twice would shrink the set, so equal sizes mean that each category
        // appears once.
        EXPECT_EQ(std::set<std::string>(headings.begin(), headings.end()).size(), headings.size());
        std::size_t rows = 0;
        for (const auto& [heading, names] : rows_by_heading) {
            rows += names.size();
            for (const auto& name : names) {
                EXPECT_EQ(heading, title(doc[name]["category"].get<std::string>()) + " fuses:");
            }
        }
        // A field that is in the document but left out of the table makes the counts differ.
        EXPECT_EQ(rows, doc.size());

        const auto value_run = run_program(
            dir,
            virtual_chip(chip, dir / "efuse.bin", {"summary", "--format", "value_only", "WR_DIS"}));
        EXPECT_EQ(value_run.code, 0) << value_run.err;
        EXPECT_EQ(after_banner(value_run.out, "summary"), "0\n");
    }
}

TEST(SummaryRun, OneFieldShowsItsCategoryAndTheClosingText) {
    ScratchDir dir;
    const auto run = run_program(dir, virtual_chip("ulvar", dir / "e.bin", {"summary", "WR_DIS"}));
    ASSERT_EQ(run.code, 0) << run.err;
    // The text has 89 characters, so the table shows 50 of them on the row itself and 39 on the
    // next line, padded with 11 blanks.
    const std::string description =
        "Write protection: each set bit stops further programming of the fields or block it "
        "guards";
    // The three line ends close the last row, add the category's empty line and end the empty
    // closing text.
    const std::string expected = kHeading + "\n" + kDashes + "\nConfig fuses:\n" +
                                 ljust("WR_DIS (BLOCK0)", 50) + " " + description.substr(0, 50) +
                                 " = 0 R/W (0x00000000)\n" + std::string(51, ' ') +
                                 ljust(description.substr(50), 50) + "\n\n\n";
    EXPECT_EQ(after_banner(run.out, "summary"), expected);
}

// Names of the rows shown, in order, and the category headings.
std::pair<std::vector<std::string>, std::vector<std::string>> shown(const std::string& table) {
    // Matches a row only by its first line, since continuation and value lines begin with a blank.
    // The info line of a key block matches too.
    static const std::regex row(R"(^([A-Z0-9_]+) \(BLOCK\d+\).*)");
    std::vector<std::string> names, headings;
    for (const std::string& line : split_lines(table)) {
        std::smatch m;
        if (std::regex_match(line, m, row)) names.push_back(m[1]);
        if (line.ends_with(" fuses:")) headings.push_back(line);
    }
    return {names, headings};
}

// The named fields in the table's order, each under its primary name; a name that matches no
// field is refused (tests/everyday/names_test.cpp).
TEST(SummaryRun, FilteringKeepsOnlyTheNamedFields) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> rows;
        std::vector<std::string> headings;
    };
    const std::vector<Case> cases = {
        {{"MAC_FACTORY"}, {"MAC"}, {"Mac fuses:"}},  // an alternative name of MAC
        {{"MAC", "WR_DIS"}, {"WR_DIS", "MAC"}, {"Config fuses:", "Mac fuses:"}},
        {{"CUSTOM_MAC", "MAC", "MAC_FACTORY"}, {"MAC", "CUSTOM_MAC"}, {"Mac fuses:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.names));
        ScratchDir dir;
        std::vector<std::string> args = {"summary"};
        args.insert(args.end(), c.names.begin(), c.names.end());
        const auto run = run_program(dir, virtual_chip("ulvar", dir / "e.bin", args));
        ASSERT_EQ(run.code, 0) << run.err;
        const std::string table = after_banner(run.out, "summary");
        const auto [rows, headings] = shown(table);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(headings, c.headings);
        EXPECT_TRUE(table.ends_with("\n\n\n")) << table;  // a category's empty line, closing
    }
}

TEST(SummaryRun, ValueOnlyNeedsExactlyOneName) {
    struct Case {
        std::vector<std::string> names;
        int code;
        std::string printed;  // the value, or the fatal error
    };
    const std::string one = "The 'value_only' format can be used exactly for one eFuse.";
    // Unlike the table's filter, this format accepts an alternative name and treats an unknown one
    // as fatal. No name at all gives the same error as two.
    const std::vector<Case> cases = {
        {{"MAC"}, 0, "00:00:00:00:00:00 (OK)\n"},
        {{"MAC_FACTORY"}, 0, "00:00:00:00:00:00 (OK)\n"},  // another name of MAC
        {{"NOT_A_FIELD"}, 2, "Invalid eFuse name 'NOT_A_FIELD'."},
        {{"MAC", "WR_DIS"}, 2, one},
        {{}, 2, one},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.names));
        ScratchDir dir;
        std::vector<std::string> args = {"summary", "--format", "value_only"};
        args.insert(args.end(), c.names.begin(), c.names.end());
        const auto run = run_program(dir, virtual_chip("ulvar", dir / "e.bin", args));
        EXPECT_EQ(run.code, c.code) << run.err;
        const std::string printed = after_banner(run.out, "summary");
        if (c.code == 0) {
            EXPECT_EQ(printed, c.printed);
        } else {
            // No lines after the banner means that no value was printed. It also shows that the
            // banner came, as after_banner would otherwise return a message of its own.
            EXPECT_EQ(split_lines(printed).size(), 0u) << printed;
            EXPECT_NE((run.out + run.err).find("A fatal error occurred: " + c.printed),
                      std::string::npos);
        }
    }
}

TEST(SummaryRun, FileOutputGoesToTheFileAndTheConsoleSaysWhere) {
    ScratchDir dir;
    const auto efuse = dir / "e.bin";
    // Reading does not change the chip, so this console run can serve as the expected contents of
    // the file written next.
    const auto table = run_program(dir, virtual_chip("sorvin", efuse, {"summary"}));
    const auto to_file =
        run_program(dir, virtual_chip("sorvin", efuse, {"summary", "--file", "out.txt"}));
    ASSERT_EQ(to_file.code, 0) << to_file.err;
    EXPECT_EQ(after_banner(to_file.out, "summary"), "Saving eFuse values to out.txt\nDone\n");
    EXPECT_EQ(read_file(dir / "out.txt"), after_banner(table.out, "summary"));

    const auto json =
        run_program(dir, virtual_chip("sorvin", efuse, {"summary", "--format", "json"}));
    const auto json_file = run_program(
        dir, virtual_chip("sorvin", efuse, {"summary", "--format", "json", "--file", "out.json"}));
    ASSERT_EQ(json_file.code, 0) << json_file.err;
    // The JSON form ends its console message with an empty line where the table form prints
    // "Done".
    EXPECT_EQ(after_banner(json_file.out, "summary"), "Saving eFuse values to out.json\n\n");
    // The file holds the document without a final line end.
    EXPECT_EQ(read_file(dir / "out.json") + "\n", after_banner(json.out, "summary"));

    // "-" is standard output, not a file of that name.
    const auto dash = run_program(dir, virtual_chip("sorvin", efuse, {"summary", "--file", "-"}));
    EXPECT_EQ(dash.out, table.out);
    EXPECT_FALSE(std::filesystem::exists(dir / "-"));
}

// A file that cannot take the whole summary (a file-size limit far below it) is an error in
// both forms, not a success with a cut file. No eFuse file: the chip lives in memory.
TEST(SummaryRun, FileThatCannotBeWrittenIsAnError) {
    testing::RunSetup small;
    small.file_size_limit = 100;
    // The table is the default form; "summary" after --format would start a second command.
    for (const std::vector<std::string>& form :
         {std::vector<std::string>{}, std::vector<std::string>{"--format", "json"}}) {
        SCOPED_TRACE(form.size());
        ScratchDir dir;
        std::vector<std::string> args{"--chip", "sorvin", "--virt", "summary", "--file", "out"};
        args.insert(args.end(), form.begin(), form.end());
        const auto run = testing::run_program_with(dir, args, small);
        EXPECT_EQ(run.code, 2) << run.out << run.err;
        EXPECT_NE((run.out + run.err).find("A fatal error occurred: Cannot write 'out'"),
                  std::string::npos)
            << run.out << run.err;
    }
}

TEST(SummaryRun, ReadProtectedKeyBlockShowsQuestionMarks) {
    ScratchDir dir;
    const auto efuse = dir / "e.bin";
    // Bit 0 of RD_DIS protects BLOCK_KEY0 only, which leaves BLOCK_KEY1 as the readable
    // counterpart in the same table.
    const auto burn = run_program(
        dir, virtual_chip("sorvin", efuse, {"--do-not-confirm", "burn-efuse", "RD_DIS", "1"}));
    ASSERT_EQ(burn.code, 0) << burn.out << burn.err;

    const auto table =
        run_program(dir, virtual_chip("sorvin", efuse, {"summary", "BLOCK_KEY0", "BLOCK_KEY1"}));
    ASSERT_EQ(table.code, 0) << table.err;
    std::string masked, clear;
    for (int i = 0; i < 32; ++i) {
        masked += i == 0 ? "??" : " ??";
        clear += i == 0 ? "00" : " 00";
    }
    const std::string text = after_banner(table.out, "summary");
    // Masked or not, 32 bytes are 95 characters, so the value has its own line: two blanks of
    // indent and then " = ".
    EXPECT_NE(text.find("\n   = " + masked + " -/W \n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n   = " + clear + " R/W \n"), std::string::npos) << text;

    const auto json = run_program(
        dir, virtual_chip("sorvin", efuse, {"summary", "--format", "json", "BLOCK_KEY0"}));
    const nlohmann::json doc = parse_json(after_banner(json.out, "summary"));
    // The JSON value carries the same question marks as the table, so the mask is not just a
    // matter of table layout.
    EXPECT_EQ(doc["BLOCK_KEY0"]["value"], masked);
    EXPECT_EQ(doc["BLOCK_KEY0"]["readable"], false);
}

TEST(SummaryRun, KeyBlockInTwoHalvesMasksOnlyTheProtectedHalf) {
    ScratchDir dir;
    const auto efuse = dir / "e.bin";
    // Protect the high half, then put data into both halves of the read registers.
    const auto burn = run_program(
        dir, virtual_chip("rostik", efuse, {"--do-not-confirm", "burn-efuse", "RD_DIS", "2"}));
    ASSERT_EQ(burn.code, 0) << burn.out << burn.err;
    std::string image = read_file(efuse);
    ASSERT_EQ(image.size(), 512u);
    // Writes a register in the same reverse layout as EfuseImage::word, but into the existing
    // image. A new EfuseImage would start from zeros and lose the RD_DIS bit burned above.
    auto put = [&](std::uint32_t offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            image[512 - offset - 4 + static_cast<std::size_t>(i)] =
                static_cast<char>(value >> (24 - 8 * i));
        }
    };
    const std::uint32_t key0 = 0x060;  // BLOCK_KEY0 read registers
    // Word 0 is in the unprotected half and shows as 00 10 20 30 with its zeros intact. Words 4
    // and 7 are in the protected half: 0xF0 shows as "f?", while 0x11A2B3C4 has no zero digit and
    // shows in full as c4 b3 a2 11.
    put(key0 + 0 * 4, 0x30201000);
    put(key0 + 4 * 4, 0x000000F0);
    put(key0 + 7 * 4, 0x11A2B3C4);
    write_file(efuse, image);

    const auto run = run_program(dir, virtual_chip("rostik", efuse, {"summary", "BLOCK_KEY0"}));
    ASSERT_EQ(run.code, 0) << run.err;
    // Bytes in address order; in the protected half every "0" digit shows as "?".
    const std::string value =
        "00 10 20 30 00 00 00 00 00 00 00 00 00 00 00 00 "
        "f? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? c4 b3 a2 11";
    // The field counts as not readable as a whole, "-/W", although only one half is protected.
    EXPECT_NE(run.out.find("\n   = " + value + " -/W \n"), std::string::npos) << run.out;
}

TEST(SummaryRun, ClosingTextFollowsTheFlashVoltageFields) {
    struct Step {
        std::string field;  // burned to 1 before the summary
        std::string closing;
    };
    const std::vector<std::pair<std::string, std::vector<Step>>> chips = {
        {"lumet",
         {{"XPD_SDIO_FORCE", "Flash voltage (VDD_SDIO) internal regulator disabled by efuse."},
          {"XPD_SDIO_REG", "Flash voltage (VDD_SDIO) set to 1.8V by efuse."},
          {"XPD_SDIO_TIEH", "Flash voltage (VDD_SDIO) set to 3.3V by efuse."}}},
        {"quarn",
         {{"VDD_SPI_FORCE", "Flash voltage (VDD_SPI) internal regulator disabled by efuse."},
          {"VDD_SPI_XPD", "Flash voltage (VDD_SPI) set to 1.8V by efuse."},
          {"VDD_SPI_TIEH", "Flash voltage (VDD_SPI) set to 3.3V by efuse."}}},
    };
    for (const auto& [chip, steps] : chips) {
        ScratchDir dir;
        const auto efuse = dir / "e.bin";
        for (const Step& step : steps) {
            SCOPED_TRACE(chip + " " + step.field);
            const auto burn = run_program(
                dir,
                virtual_chip(chip, efuse, {"--do-not-confirm", "burn-efuse", step.field, "1"}));
            ASSERT_EQ(burn.code, 0) << burn.out << burn.err;
            // The closing text ends the table, however few fields it shows.
            const auto run = run_program(dir, virtual_chip(chip, efuse, {"summary", step.field}));
            const std::string table = after_banner(run.out, "summary");
            EXPECT_NE(table.find("\n" + step.field + " (BLOCK0)"), std::string::npos) << table;
            EXPECT_TRUE(table.ends_with("\n\n" + step.closing + "\n")) << table;
        }
    }
}

}  // namespace
}  // namespace orvex::testing
