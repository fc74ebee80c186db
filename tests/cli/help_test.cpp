#include "cli/help.h"

#include <gtest/gtest.h>

#include <string>

namespace orvex::cli {
namespace {

// How help texts are cut into indented lines: line breaks and empty lines are kept, runs of
// blanks become one, and a word longer than the room still gets a line of its own.
TEST(HelpText, WrapsWordsAndKeepsLineBreaks) {
    struct Case {
        std::string text;
        std::size_t indent;
        std::size_t width;
        std::string wrapped;
    };
    const Case cases[] = {
        {"", 2, 120, ""},
        {"a b", 2, 120, "  a b\n"},
        {"a\n\nb\n", 2, 120, "  a\n\n  b\n"},
        {"a\n   \nb", 2, 120, "  a\n\n  b\n"},
        {"\n", 2, 120, "\n"},
        {" \tx  y\t\r", 2, 120, "  x y\n"},
        {"alpha beta gamma delta epsilon", 4, 30, "    alpha beta gamma delta\n    epsilon\n"},
        {"alpha beta gamma delta", 4, 30, "    alpha beta gamma delta\n"},
        {"a abcdefghijklmnopqrstuvwxy z", 0, 20, "a\nabcdefghijklmnopqrstuvwxy\nz\n"},
        // Below 20 columns of room the room stays 20.
        {"aaaa bbbb cccc dddd eeee", 10, 12, "          aaaa bbbb cccc dddd\n          eeee\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrap_text(c.text, c.indent, c.width), c.wrapped) << "'" << c.text << "'";
    }
}

}  // namespace
}  // namespace orvex::cli
