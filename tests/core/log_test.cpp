#include "core/log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

namespace {

TEST(Log, PrintJoinsPartsWithOneBlankAndNeverColoursAStream) {
    std::ostringstream out;
    orvex::log::set_output(&out);
    orvex::log::print("a", 1, "b");
    orvex::log::note("careful");
    orvex::log::set_output(nullptr);
    EXPECT_EQ(out.str(), "a 1 b\ncareful\n");
}

TEST(Log, EachThreadKeepsItsOwnLinesWhileOthersPrintToTheProcess) {
    std::ostringstream process_out, process_err;
    orvex::log::set_output(&process_out);
    orvex::log::set_error_output(&process_err);
    std::vector<std::ostringstream> outs(4), errs(4);
    std::vector<std::thread> runs;
    for (int i = 0; i < 4; ++i) {
        runs.emplace_back([&, i] {
            orvex::log::ThreadOutput own(outs[i], errs[i]);
            for (int line = 0; line < 100; ++line) orvex::log::print("run", i);
            orvex::log::error("run " + std::to_string(i) + " failed");
        });
    }
    orvex::log::print("the job");
    for (auto& run : runs) run.join();
    orvex::log::print("after");
    orvex::log::set_output(nullptr);
    orvex::log::set_error_output(nullptr);
    for (int i = 0; i < 4; ++i) {
        std::string expected;
        for (int line = 0; line < 100; ++line) expected += "run " + std::to_string(i) + "\n";
        EXPECT_EQ(outs[i].str(), expected);
        EXPECT_EQ(errs[i].str(), "run " + std::to_string(i) + " failed\n");
    }
    EXPECT_EQ(process_out.str(), "the job\nafter\n");
    EXPECT_EQ(process_err.str(), "");
}

}  // namespace
