// The quick reader of the plain layout must give libyaml's tree for every text it reads, and
// leave every other text (errors included) to libyaml.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "efuse/definitions/definition_error.h"
#include "efuse/definitions/plain_yaml_reader.h"
#include "efuse/definitions/yaml_document.h"

namespace orvex {
namespace {

// Everything a node holds, lines included, as one text to compare and to show.
void describe(const YamlNode& node, std::ostream& out) {
    out << static_cast<int>(node.kind) << '@' << node.line << (node.quoted ? "q" : "") << '['
        << node.text << ']';
    if (node.is_mapping()) {
        out << '{';
        for (const auto& entry : node.entries) {
            out << entry.key << '@' << entry.line << ':';
            describe(entry.value, out);
            out << ',';
        }
        out << '}';
    }
}

std::string describe(const YamlNode& node) {
    std::ostringstream out;
    describe(node, out);
    return out.str();
}

// Reads `text` both ways: nothing when the quick reader leaves it to libyaml; otherwise fails the
// test unless libyaml reads it too and gives the same tree.
std::optional<YamlNode> read_both_ways(const std::string& text) {
    std::optional<YamlNode> quick = read_plain_yaml(text);
    if (!quick) return std::nullopt;
    try {
        EXPECT_EQ(describe(*quick), describe(parse_yaml_with_libyaml(text, "t.yaml")));
    } catch (const DefinitionError& e) {
        ADD_FAILURE() << "read quickly, refused by libyaml: " << e.what();
    }
    return quick;
}

TEST(PlainYaml, ShippedDefinitionFilesAreReadQuicklyAsLibyamlReadsThem) {
    for (const auto& file : std::filesystem::directory_iterator(
             std::filesystem::path(ORVEX_SOURCE_DIR) / "efuse_defs")) {
        if (file.path().extension() != ".yaml") continue;
        SCOPED_TRACE(file.path().string());
        std::ifstream in(file.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_TRUE(read_both_ways(text));
    }
}

TEST(PlainYaml, ReadsThePlainLayout) {
    for (const char* text : {
             "a: 1\n",
             "a: 1",
             "# head\n\nEFUSES:\n    # first\n    X: {show: 'y', blk: 0, desc: \"d 'q'\"}\n"
             "    Y: {a: -3 , b: 'it''s',c: null}   # note\nVER: 2\n",
             "a:\nb: 'x'\nc:  # nothing\n  \nd: x\n",
             "a:\n  b:\n    c: 1\n  d: 2\ne: 3\n",
             "a: 0x1F\nb: -3\nc: '7'\ne:\nf: 012\ng: 'null'\nh: 1.5\ni: NULL\nj: ''\n",
             "a: {x: Null, y: '', z: \"\"}\nb: some/path+1.2\n",
         }) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(read_both_ways(text));
    }
}

TEST(PlainYaml, LeavesEverythingElseToLibyaml) {
    for (const char* text : {
             "",
             "# only a comment\n",
             "a: ~\n",
             "a:\tb\n",
             "a: 1\r\n",
             "a: caf\xc3\xa9\n",
             "a: 'two\n  lines'\n",
             "a: two\n  lines\n",
             "a: \"esc\\n\"\n",
             "a: &x 1\n",
             "a: [1]\n",
             "- a\n",
             "a: 1\na: 2\n",
             "a: {b: 1, b: 2}\n",
             "a: {}\n",
             "a: {b: 1,}\n",
             "a: {b: {c: 1}}\n",
             "a: {b: 1\n  , c: 2}\n",
             "a:\n    b: 1\n  c: 2\n",
             "a: 1\n b: 2\n",
             " a: 1\n",
             "null: 1\n",
             "'a': 1\n",
             "a:b\n",
             "a: b: c\n",
             "a: 1#x\n",
             "a: 'x'y\n",
             "---\na: 1\n",
             "a: 1\n...\n",
             "a: -\n",
             "a: x y\n",
         }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(read_plain_yaml(text));
    }
}

// Texts near the plain layout, made by random edits of one written in it: each is either read
// as libyaml reads it, or left to libyaml.
TEST(PlainYaml, EditedTextsAreReadAsLibyamlReadsThemOrLeftToIt) {
    const std::string base =
        "# head\nVER_NO: 1a2b\nEFUSES:\n    # BLOCK0\n"
        "    WR_DIS: {show: 'y', blk: 0, word: 0, pos: 0, len: 32, type: 'uint:32', wr_dis: null,"
        " rd_dis: null, desc: \"Write 'protection'\", alt: '', dict: ''}\n"
        "    RD_DIS: {show: 'y', blk: 0, rd_dis: '0 1', desc: 'it''s', alt: 'A B', dict: \"{0: "
        "'a'}\"}"
        "  # note\n\nNESTED:\n  a:\n    b: -3\n  c:\n";
    const std::string alphabet = " \n:{},'\"#-_a0~&*![]?|>%@`\\\t.";
    ASSERT_TRUE(read_both_ways(base));
    std::mt19937 random(18);
    int read_quickly = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = base;
        for (int edits = 1 + random() % 3; edits > 0; --edits) {
            const std::size_t at = random() % text.size();
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
                case 0:
                    text[at] = c;
                    break;
                case 1:
                    text.insert(at, 1, c);
                    break;
                default:
                    text.erase(at, 1);
            }
        }
        SCOPED_TRACE(text);
        if (read_both_ways(text)) ++read_quickly;
        if (::testing::Test::HasFailure()) return;
    }
    // The edits must leave many texts in the layout, or the comparison would prove nothing.
    EXPECT_GT(read_quickly, 2000);
}

}  // namespace
}  // namespace orvex
