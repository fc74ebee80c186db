#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "core/log.h"
#include "definitions/yaml_fixture.h"
#include "efuse/definitions/definition_error.h"
#include "efuse/definitions/efuse_fields_base.h"
#include "support/log_capture.h"

namespace orvex {
namespace {

using testing::definition_file;
using testing::Entry;

EfuseFieldsBase load(const std::string& text, const std::string& source = "chip.yaml") {
    return EfuseFieldsBase(definition_records(text, source), source);
}

std::string load_error(const std::string& text) {
    try {
        load(text);
    } catch (const DefinitionError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(Loader, ReadsEntriesInFileOrder) {
    const auto fields = load(definition_file({
        Entry{.name = "WR_DIS", .len = 32, .type = "uint:32", .desc = "'Disable programming'"},
        Entry{.name = "HIDDEN", .show = "n"},
        Entry{.name = "RD_DIS", .word = 1, .len = 7, .type = "uint", .wr_dis = "0"},
        Entry{.name = "BLOCK_KEY0",
              .blk = 4,
              .len = 256,
              .type = "bytes",
              .wr_dis = "23",
              .rd_dis = "'0 1'",
              .alt = "'KEY0 MY_KEY'"},
        Entry{.name = "FLASH_TYPE",
              .pos = 5,
              .rd_dis = "5",
              .alt = "null",
              .dict = "'{0: \"4 data lines\", 1: \"8 data lines\"}'"},
    }));
    // Five entries go in and four come out, because HIDDEN has show "n" and is dropped. The later
    // entries move up without a gap.
    const auto& all = fields.ALL_EFUSES;
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].name, "WR_DIS");
    EXPECT_EQ(all[0].type, "uint:32");
    EXPECT_EQ(all[0].description, "Disable programming");
    EXPECT_FALSE(all[0].write_disable_bit);
    EXPECT_FALSE(all[0].read_disable_bit.present());
    EXPECT_FALSE(all[0].dictionary);

    EXPECT_EQ(all[1].name, "RD_DIS");
    EXPECT_EQ(all[1].word, 1);
    EXPECT_EQ(all[1].type, "uint:7");
    // Bit 0 is a real protection bit and must not be mistaken for "none": an empty optional would
    // not compare equal to 0.
    EXPECT_EQ(all[1].write_disable_bit, 0);

    // The bare "bytes" is completed from the length, 256 / 8 = 32. Quoted texts are split at the
    // space, '0 1' into two bit numbers and the alternative names into two strings.
    const Field& key = all[2];
    EXPECT_EQ(key.block, 4);
    EXPECT_EQ(key.type, "bytes:32");
    EXPECT_EQ(key.read_disable_bit, ReadDisableBits::list({0, 1}));
    EXPECT_EQ(key.alt_names, (std::vector<std::string>{"KEY0", "MY_KEY"}));
    EXPECT_EQ(key.category, "security");
    EXPECT_EQ(key.class_type, "keyblock");

    const Field& flash = all[3];
    EXPECT_EQ(flash.pos, 5);
    EXPECT_EQ(flash.read_disable_bit, ReadDisableBits(5));
    // A single number stays a single bit and does not become a list of one.
    EXPECT_FALSE(flash.read_disable_bit.is_list());
    EXPECT_TRUE(flash.alt_names.empty());
    EXPECT_EQ(flash.category, "flash");
    ASSERT_TRUE(flash.dictionary);
    EXPECT_EQ(*flash.dictionary, (FieldDictionary{{0, "4 data lines"}, {1, "8 data lines"}}));
}

// WR_DIS and RD_DIS take the protection bits to add; no other field does, whatever its
// protection bits, type or names.
TEST(Loader, OnlyTheProtectionRegistersTakeBitsToAdd) {
    const auto fields = load(definition_file({
        Entry{.name = "WR_DIS", .len = 32, .type = "uint:32"},
        Entry{.name = "RD_DIS", .word = 1, .len = 7, .type = "uint:7", .wr_dis = "0"},
        Entry{.name = "WR_DIS_EXTRA", .word = 2, .len = 4, .type = "uint:4", .wr_dis = "0"},
        Entry{.name = "FLASH_TYPE", .pos = 5, .rd_dis = "5", .alt = "'RD_DIS_ALT WR_DIS2'"},
        Entry{.name = "BLOCK_KEY0", .blk = 4, .len = 256, .type = "bytes", .rd_dis = "0"},
    }));
    std::map<std::string, bool> takes_bits;
    for (const Field& f : fields.ALL_EFUSES) takes_bits[f.name] = f.protection_register;
    EXPECT_EQ(takes_bits, (std::map<std::string, bool>{{"WR_DIS", true},
                                                       {"RD_DIS", true},
                                                       {"WR_DIS_EXTRA", false},
                                                       {"FLASH_TYPE", false},
                                                       {"BLOCK_KEY0", false}}));
}

TEST(Loader, DefinitionErrorsNameFileAndEntry) {
    // Written out by hand so that 'len' is the one key left out.
    const std::string missing_len =
        "EFUSES:\n  X: {show: y, blk: 0, word: 0, pos: 0, type: bool, "
        "wr_dis: null, rd_dis: null, desc: d, alt: '', dict: ''}\n";
    // No block table takes part here, so write-protection bit 64 is refused by a fixed range and
    // not by the width of WR_DIS. For D the position counts from 1: in {0: off} the o is character
    // 5. The width in H does not fit a 32-bit integer and must still be reported in full, and Y
    // counts bytes, 4 * 8 = 32 bits against a length of 16.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {missing_len, "chip.yaml: entry 'X': missing key 'len'"},
        {definition_file({Entry{.name = "B", .len = 2}}),
         "chip.yaml: entry 'B': bit_len must be 1 for bool type, got 2"},
        {definition_file({Entry{.name = "K", .len = 12, .type = "bytes"}}),
         "chip.yaml: entry 'K': bit_len (12) must be divisible by 8 for bytes type"},
        {definition_file({Entry{.name = "F", .type = "float"}}),
         "chip.yaml: entry 'F': Unknown type prefix: float. Must be bytes, uint, or bool"},
        {definition_file({Entry{.name = "T", .len = 8, .type = "uint:x"}}),
         "chip.yaml: entry 'T': unknown type 'uint:x'"},
        {definition_file({Entry{.name = "R", .rd_dis = "'0 x'"}}),
         "chip.yaml: entry 'R': 'rd_dis' holds '0 x', which is not a list of bit numbers"},
        {definition_file({Entry{.name = "W", .wr_dis = "64"}}),
         "chip.yaml: entry 'W': 'wr_dis' is out of range: 64"},
        {definition_file({Entry{.name = "D", .dict = "'{0: off}'"}}),
         "chip.yaml: entry 'D': dict: '{0: off}' is not a mapping of integers to texts "
         "(expected a quoted text at character 5)"},
        {"EFUSES:\n  X: {show: y, blk: one, word: 0, pos: 0, len: 1, type: bool, wr_dis: null, "
         "rd_dis: null, desc: d, alt: '', dict: ''}\n",
         "chip.yaml: entry 'X': 'blk' must be an integer"},
        {"EFUSES:\n  X: {blk: 0}\n", "chip.yaml: entry 'X': missing key 'show'"},
        // The type's width must be the entry's length, whatever the type says.
        {definition_file({Entry{.name = "U", .type = "uint:64"}}),
         "chip.yaml: entry 'U': type 'uint:64' is 64 bits wide, but 'len' is 1"},
        {definition_file({Entry{.name = "H", .type = "uint:99999999999"}}),
         "chip.yaml: entry 'H': type 'uint:99999999999' is 99999999999 bits wide, but 'len' is 1"},
        {definition_file({Entry{.name = "Y", .len = 16, .type = "bytes:4"}}),
         "chip.yaml: entry 'Y': type 'bytes:4' is 32 bits wide, but 'len' is 16"},
        // A "dict" written as a YAML mapping is not a text: said once, with one prefix.
        {definition_file({Entry{.name = "M", .dict = "{0: off}"}}),
         "chip.yaml: entry 'M': 'dict' must be a text"},
        {"OTHER: {}\n", "chip.yaml: the file has no EFUSES mapping"},
        {"", "chip.yaml: the file has no EFUSES mapping"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(load_error(text), message);
    }
}

TEST(Loader, HiddenEntriesNeedOnlyShow) {
    // A hidden entry is dropped before its other keys are asked for, so an old entry may be cut
    // down to this one key.
    EXPECT_TRUE(load("EFUSES:\n  OLD: {show: n}\n").ALL_EFUSES.empty());
}

TEST(Loader, RefusesYamlBeyondPlainMappings) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"EFUSES: !!python/object:os.system {}\n", "YAML tags are not allowed"},
        {"EFUSES:\n  X: !!str y\n", "YAML tags are not allowed"},
        {"base: &b {show: y}\nEFUSES:\n  X: *b\n", "YAML anchors are not allowed"},
        {"EFUSES:\n  X: [1, 2]\n", "YAML lists are not allowed"},
        {"EFUSES: {}\nEFUSES: {}\n", "the key 'EFUSES' is given twice"},
        {"EFUSES: {}\n---\nEFUSES: {}\n", "only one YAML document"},
        {"EFUSES: {a: [}\n", "chip.yaml: line 1:"},
        // A fault of the YAML comes before a fault of an entry above it.
        {"EFUSES:\n  X: {blk: 0}\n  Y: [1]\n", "line 3: YAML lists are not allowed"},
        {"EFUSES:\n  X: {blk: 0}\n  X: {}\n", "line 3: the key 'X' is given twice"},
        {"EFUSES:\n  X: {show: y}\nOTHER: {a: 1, a: 2}\n", "line 3: the key 'a' is given twice"},
        {"EFUSES:\n  X: {show: n, show: y}\n", "line 2: the key 'show' is given twice"},
        {"EFUSES:\n  X: {show: n, other: 1, other: 2}\n", "the key 'other' is given twice"},
        {"EFUSES:\n  X: {show: n, desc: {a: *b}}\n", "YAML aliases are not allowed"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        EXPECT_NE(load_error(text).find(message), std::string::npos) << load_error(text);
    }
}

TEST(Loader, KeyGivenTwiceInALargeMappingIsFoundWhereverItStands) {
    // Keys K0..K39, then a key given before: early among the first, and late among the last.
    std::string many = "EFUSES: {}\n";
    for (int i = 0; i < 40; ++i) many += "K" + std::to_string(i) + ": 1\n";
    for (const char* again : {"K3", "K38"}) {
        SCOPED_TRACE(again);
        const std::string error = load_error(many + again + ": 2\n");
        EXPECT_NE(error.find("line 42: the key '" + std::string(again) + "' is given twice"),
                  std::string::npos)
            << error;
    }
}

TEST(Loader, YamlScalars) {
    const YamlNode doc =
        parse_yaml("a: 0x1F\nb: -3\nc: '7'\nd: ~\ne:\nf: 012\ng: 'null'\nh: 1.5\n", "t.yaml");
    EXPECT_EQ(doc.find("a")->as_integer(), 31);
    EXPECT_EQ(doc.find("b")->as_integer(), -3);
    EXPECT_FALSE(doc.find("c")->as_integer());  // quoted: a text
    EXPECT_TRUE(doc.find("d")->is_null());
    EXPECT_TRUE(doc.find("e")->is_null());
    // A leading zero is ambiguous, since YAML 1.1 reads 012 as octal 10 and YAML 1.2 as 12, so it
    // does not count as an integer.
    EXPECT_FALSE(doc.find("f")->as_integer());
    // Quoting makes this the text "null" and not a null value.
    EXPECT_TRUE(doc.find("g")->is_scalar());
    EXPECT_FALSE(doc.find("h")->as_integer());
    EXPECT_EQ(doc.find("h")->text, "1.5");
}

TEST(Loader, DictLiterals) {
    // The literal follows Python's dict syntax: hexadecimal and binary keys (0b11 is 3), a
    // trailing comma, either quote and backslash escapes. A repeated key keeps its last value,
    // whereas a repeated key in the YAML file is an error.
    const std::vector<std::pair<std::string, FieldDictionary>> good = {
        {"{0: 'off', 1: \"on\"}", {{0, "off"}, {1, "on"}}},
        {" { 0x10 : 'a' , -1: 'neg', 0b11: 'b', } ", {{16, "a"}, {-1, "neg"}, {3, "b"}}},
        {"{2: 'it\\'s', 3: \"say \\\"hi\\\"\", 4: 'a\\\\b'}",
         {{2, "it's"}, {3, "say \"hi\""}, {4, "a\\b"}}},
        {"{0: 'x', 0: 'y'}", {{0, "y"}}},
        {"{}", {}},
    };
    for (const auto& [text, expected] : good) {
        SCOPED_TRACE(text);
        auto dict = parse_dict_literal(text);
        ASSERT_TRUE(dict);
        EXPECT_EQ(*dict, expected);
    }
    // An empty text means no dictionary at all, which differs from "{}", a dictionary without
    // entries.
    EXPECT_FALSE(parse_dict_literal(""));

    // Near misses of the accepted form, such as an unquoted value, a quoted key, text after the
    // closing brace, a missing comma or colon, a leading zero and an unknown escape. The text is
    // only parsed, so a call expression is just another syntax error.
    for (const char* bad : {"{0: off}", "{'0': 'a'}", "[1]", "{0: 'a'", "{0: 'a'} x",
                            "__import__('os').system('true')", "{0: 'a' 1: 'b'}", "{0 'a'}",
                            "{01: 'a'}", "{0: 'a\\q'}", "{0: 'a}", "{,}", "{1.5: 'a'}"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parse_dict_literal(bad), DefinitionError);
    }
}

TEST(Loader, DuplicateNamesAreReportedOnlyWhenChecked) {
    // Without a custom table the loader does not look for duplicates.
    const auto fields = load(definition_file({
        Entry{.name = "A", .alt = "'SAME'"},
        Entry{.name = "B", .pos = 1, .alt = "'SAME'"},
        Entry{.name = "C", .pos = 2, .alt = "'A'"},
    }));
    ASSERT_EQ(fields.ALL_EFUSES.size(), 3u);

    testing::LogCapture log;
    try {
        fields.check_name_duplicates();
        ADD_FAILURE() << "no error";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "Duplicate names found in eFuses");
    }
    const std::string logged = log.text();
    const std::string prefix = "Names that are not unique: ";
    ASSERT_EQ(logged.rfind(prefix, 0), 0u) << logged;
    std::set<std::string> reported;
    std::istringstream rest(logged.substr(prefix.size(), logged.size() - prefix.size() - 1));
    for (std::string name; std::getline(rest, name, ',');)
        reported.insert(name.substr(name.starts_with(" ") ? 1 : 0));
    EXPECT_EQ(reported, (std::set<std::string>{"SAME", "A"})) << logged;

    const auto unique = load(definition_file({Entry{.name = "A", .alt = "'B'"}}));
    EXPECT_NO_THROW(unique.check_name_duplicates());
}

}  // namespace
}  // namespace orvex
