// --quiet: standard output holds only what the command printed, ready for a script.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/virtual_chip_runs.h"

namespace orvex::testing {
namespace {

TEST(Quiet, StandardOutputHoldsOnlyTheDocument) {
    const Chip chip("sorvin");
    chip.burned({"burn-efuse", "DIS_TWAI", "1"});

    const ProgramRun json = chip.run({"-q", "summary", "--format", "json"});
    ASSERT_EQ(json.code, 0) << json.err;
    const nlohmann::json document = nlohmann::json::parse(json.out);  // throws on any extra line
    EXPECT_EQ(document.at("DIS_TWAI").at("value"), true);

    const ProgramRun value = chip.run({"--quiet", "summary", "--format", "value_only", "DIS_TWAI"});
    EXPECT_EQ(value.code, 0) << value.err;
    EXPECT_EQ(value.out, "True\n");

    // Errors still reach standard error, with the exit code.
    const ProgramRun missing = chip.run({"-q", "summary", "--format", "value_only", "NO_SUCH"});
    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("Invalid eFuse name 'NO_SUCH'."), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace orvex::testing
