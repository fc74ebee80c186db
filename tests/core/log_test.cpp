#include "core/log.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(Log, PrintJoinsPartsWithOneBlankAndNeverColoursAStream) {
    std::ostringstream out;
    orvex::log::set_output(&out);
    orvex::log::print("a", 1, "b");
    orvex::log::note("careful");
    orvex::log::set_output(nullptr);
    EXPECT_EQ(out.str(), "a 1 b\ncareful\n");
}

}  // namespace
