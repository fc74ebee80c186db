#include "cli/argument_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/usage_error.h"
#include "support/scratch_dir.h"

namespace orvex {
namespace {

using Words = std::vector<std::string>;

TEST(ArgumentFiles, SplitsTextLikeAShell) {
    struct Case {
        std::string text;
        Words words;
    };
    // Pieces that touch form one word, so x'y z'w gives "xy zw". Inside double quotes a backslash
    // escapes a quote or another backslash but stays in front of n. A # opens a comment only where
    // a word would start, which keeps A#B whole. A backslash before LF or CRLF joins the lines.
    const Case cases[] = {
        {"--port /dev/ttyUSB0\n  burn-efuse\tA 1\n",
         {"--port", "/dev/ttyUSB0", "burn-efuse", "A", "1"}},
        {"'a b' \"c d\" e\\ f", {"a b", "c d", "e f"}},
        {"'it''s'", {"its"}},
        {"\"say \\\"hi\\\" \\\\ \\n\"", {"say \"hi\" \\ \\n"}},
        {"'\\n'", {"\\n"}},
        {"x'y z'w", {"xy zw"}},
        {"''", {""}},
        {"# whole line\nsummary # trailing\nA#B", {"summary", "A#B"}},
        {"burn-bit \\\n BLOCK3 \\\r\n 0", {"burn-bit", "BLOCK3", "0"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(split_argument_text(c.text, "f"), c.words) << c.text;
    }
    // A quote left open, or a backslash with nothing after it, is refused instead of being
    // completed silently.
    for (const std::string bad : {"'open", "\"open", "end\\"}) {
        EXPECT_THROW(split_argument_text(bad, "f"), UsageError) << bad;
    }
}

class ArgumentFileExpansion : public ::testing::Test {
  protected:
    std::string write(const std::string& name, const std::string& text) {
        return scratch_.write(name, text).string();
    }
    orvex::testing::ScratchDir scratch_;
    const std::filesystem::path& dir_ = scratch_.path();
};

TEST_F(ArgumentFileExpansion, ReplacesEachFileWordInPlace) {
    const std::string a = write("a.txt", "--chip sorvin\n");
    const std::string b = write("b.txt", "burn-efuse 'A' 1");
    // A lone @ names no file and x@y does not begin with @, so both pass through unchanged.
    EXPECT_EQ(
        expand_file_arguments({"-p", "P", "@" + a, "summary", "@" + b, "@", "x@y"}),
        (Words{"-p", "P", "--chip", "sorvin", "summary", "burn-efuse", "A", "1", "@", "x@y"}));
}

TEST_F(ArgumentFileExpansion, RejectsMissingUnreadableNestedEndlessAndHugeFiles) {
    const std::string inner = write("inner.txt", "summary");
    const std::string outer = write("outer.txt", "--virt @" + inner);
    // Exactly at the bound is still read; one byte more is refused.
    const std::string at_bound = write("at_bound.txt", std::string(1 << 20, ' '));
    // A file of blanks holds no words, so its @ word disappears from the result.
    EXPECT_EQ(expand_file_arguments({"@" + at_bound}), Words{});
    const std::string huge = write("huge.txt", std::string((1 << 20) + 1, ' '));
    const std::string fifo = (dir_ / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // nobody writes to it: reading would wait
    struct Case {
        std::string word;
        std::string message;
    };
    const Case cases[] = {
        {"@" + (dir_ / "missing.txt").string(), "No such file or directory"},
        {"@" + dir_.string(), "is a directory"},
        {"@" + outer, "argument files cannot be nested"},
        {"@/dev/zero", "'/dev/zero': it is not a regular file."},  // endless
        {"@" + fifo, "it is not a regular file."},
        {"@" + huge, "it is larger than 1048576 bytes."},
    };
    for (const Case& c : cases) {
        try {
            expand_file_arguments({c.word});
            ADD_FAILURE() << c.word;
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace orvex
