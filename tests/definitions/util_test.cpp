/*
 * Pins the exact results of the small eFuse helpers: hex text, bit counts, the report of repeated
 * names and the sdkconfig reader. The tests share no state, and only the last one uses a file.
 */
#include "efuse/util.h"

#include <gtest/gtest.h>

#include "core/fatal_error.h"
#include "support/scratch_dir.h"

namespace orvex {
namespace {

TEST(Util, Hexify) {
    // Each byte gives two lowercase digits, so 0x01 keeps its leading zero, and the separator goes
    // only between bytes.
    const std::vector<std::uint8_t> bytes = {0x01, 0xAB, 0x00, 0xFF};
    EXPECT_EQ(hexify(bytes), "01ab00ff");
    EXPECT_EQ(hexify(bytes, ":"), "01:ab:00:ff");
    EXPECT_EQ(hexify(std::vector<std::uint8_t>{}, ":"), "");
}

TEST(Util, Popcnt) {
    EXPECT_EQ(popcnt(0), 0);
    EXPECT_EQ(popcnt(0b1011), 3);
    // All 64 bits set, which a count limited to 32 bits would get wrong.
    EXPECT_EQ(popcnt(~std::uint64_t{0}), 64);
}

TEST(Util, RepeatedNamesInList) {
    EXPECT_NO_THROW(check_duplicate_name_in_list({"A", "B"}));
    EXPECT_NO_THROW(check_duplicate_name_in_list({}));
    // Every occurrence after the first is reported, in list order: the second B comes before the
    // second MAC.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"A", "B", "A", "A"}, "Found repeated ['A', 'A'] in the name list."},
        {{"MAC", "B", "B", "MAC"}, "Found repeated ['B', 'MAC'] in the name list."},
    };
    for (const auto& [names, message] : cases) {
        try {
            check_duplicate_name_in_list(names);
            ADD_FAILURE() << message;
        } catch (const FatalError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

TEST(Util, SdkConfig) {
    testing::ScratchDir dir;
    const auto file = dir.write("sdkconfig",
                                "# CONFIG_COMMENTED=y\n"
                                "#CONFIG_HASH=\"x\"\n"
                                "CONFIG_ENABLED=y\n"
                                "CONFIG_DISABLED=n\n"
                                "  CONFIG_QUOTED=\"my value\"  \n"
                                "CONFIG_EQ=a=b\n"
                                "no equals sign\n"
                                "CONFIG_LATER=1\n"
                                "CONFIG_LATER=2\n");
    // Only y turns into a boolean; n stays text. Values split at the first equals sign, lose outer
    // spaces and quotes, and a later line replaces an earlier one. Commented-out and absent keys
    // both read as false.
    const SdkConfig config(file);
    using V = SdkConfig::Value;
    EXPECT_EQ(config["CONFIG_ENABLED"], V(true));
    EXPECT_EQ(config["CONFIG_DISABLED"], V(std::string("n")));
    EXPECT_EQ(config["CONFIG_QUOTED"], V(std::string("my value")));
    EXPECT_EQ(config["CONFIG_EQ"], V(std::string("a=b")));
    EXPECT_EQ(config["CONFIG_LATER"], V(std::string("2")));
    EXPECT_EQ(config["CONFIG_COMMENTED"], V(false));
    EXPECT_EQ(config["# CONFIG_COMMENTED"], V(false));
    EXPECT_EQ(config["#CONFIG_HASH"], V(false));
    EXPECT_EQ(config["CONFIG_MISSING"], V(false));
    EXPECT_EQ(SdkConfig()["CONFIG_ENABLED"], V(false));
    EXPECT_THROW(SdkConfig(dir.path() / "absent"), FatalError);
}

}  // namespace
}  // namespace orvex
