/*
 * Feeds port states, clock ticks and totals to a LiveView that writes into a string stream, and
 * compares the exact text. The same calls are tried in plain mode, where a change adds a line, and
 * in terminal mode, where the block of lines is drawn again in place. The totals line is also
 * checked by itself through totals_text.
 */
#include "station/live_view.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace orvex::station {
namespace {

PortStatus burning(const std::string& block) {
    return {.port = "",
            .phase = PortPhase::burning,
            .detail = block,
            .identity = "sorvin v1.0",
            .mac = "60:55:f9:00:00:01",
            .seconds = 1.25};
}

TEST(LiveView, IntoAPipeEachChangeIsOnePlainLine) {
    std::ostringstream out;
    LiveView view(out, {"/dev/ttyUSB0", "/dev/ttyUSB10"}, false, false);
    view.update(1, burning("block 1 of 3"));
    view.update(1, burning("block 1 of 3"));  // no change: no line
    view.tick({2.0, 3.0}, 10);                // the clock alone: no line
    view.update(1, burning("block 2 of 3"));
    view.update(0, {.phase = PortPhase::failed, .detail = "the port is busy"});
    // The yield is 3 of 4 finished boards, 75.0%; the rate is 3 boards in 120 s, so 3 * 3600 / 120
    // = 90 an hour.
    view.update_totals({.done = 3, .failed = 1, .elapsed_seconds = 120});
    EXPECT_EQ(out.str(),
              "/dev/ttyUSB10  burning block 1 of 3  sorvin v1.0  60:55:f9:00:00:01  1.2 s\n"
              "/dev/ttyUSB10  burning block 2 of 3  sorvin v1.0  60:55:f9:00:00:01  1.2 s\n"
              "/dev/ttyUSB0   failed: the port is busy\n"
              "done 3  failed 1  yield 75.0%  90 boards/hour\n");
}

// Removes colour and cursor sequences and carriage returns, so that the visible text can be
// compared and measured.
std::string without_escapes(const std::string& text) {
    return std::regex_replace(text, std::regex("\033\\[[0-9;]*[A-Za-z]|\r"), "");
}

TEST(LiveView, OnATerminalTheLinesAreRedrawnInPlace) {
    std::ostringstream out;
    LiveView view(out, {"/dev/ttyUSB0", "/dev/ttyUSB1"}, true, true);
    view.update(0, burning("block 1 of 3"));
    const std::string first = out.str();
    EXPECT_EQ(first.find("\033[3A"), std::string::npos);  // nothing drawn before: no move up
    // The tick carries one clock value per port: 4.0 replaces the 1.25 of the burning port, while
    // the waiting port shows no time.
    view.tick({4.0, 0.0}, 4);
    const std::string second = out.str().substr(first.size());
    // Searching backwards from position 0 can match only at the start, so the move up must come
    // before any redrawn text.
    EXPECT_EQ(second.rfind("\033[3A", 0), 0u);  // back over both ports and the totals
    EXPECT_EQ(without_escapes(second),
              "/dev/ttyUSB0  burning block 1 of 3      sorvin v1.0               60:55:f9:00:00:01 "
              " 4.0 s\n"
              "/dev/ttyUSB1  waiting\n"
              "done 0  failed 0  yield -  - boards/hour\n");
    EXPECT_NE(second.find("\033[33mburning"), std::string::npos);  // coloured when asked
}

TEST(LiveView, ARedrawnLineNeverWrapsOnANarrowTerminal) {
    for (std::size_t width : {20u, 40u, 60u}) {
        std::ostringstream out;
        LiveView view(out, {"/dev/ttyUSB0"}, true, false, width);
        view.update(0, burning("block 1 of 3"));
        view.update_totals({.done = 1234, .failed = 56, .elapsed_seconds = 7});
        std::istringstream lines(without_escapes(out.str()));
        // The length must stay strictly below the width, which leaves the last column free. The
        // large totals make that line long enough to need cutting at 20 columns.
        for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), width) << line;
    }
}

TEST(LiveView, TotalsSayNothingBeforeTheyMeanSomething) {
    EXPECT_EQ(totals_text({}), "done 0  failed 0  yield -  - boards/hour");
    // Two failures are enough for a yield, 0 of 2, but the rate stays a dash while no board is
    // done.
    EXPECT_EQ(totals_text({.done = 0, .failed = 2, .elapsed_seconds = 60}),
              "done 0  failed 2  yield 0.0%  - boards/hour");
    // 47 boards in 60 s give 47 * 60 = 2820 an hour.
    EXPECT_EQ(totals_text({.done = 47, .failed = 0, .elapsed_seconds = 60}),
              "done 47  failed 0  yield 100.0%  2820 boards/hour");
}

}  // namespace
}  // namespace orvex::station
