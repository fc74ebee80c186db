/*
 * Checks which folder the eFuse definitions are read from and the exact text reported when a
 * lookup fails. Both tests work through the process environment: the first clears
 * ORVEX_EFUSE_DEFS, the second points it at a scratch folder holding its own definition files.
 */
#include <gtest/gtest.h>

#include "chips/chip_list.h"
#include "core/fatal_error.h"
#include "definitions/yaml_fixture.h"
#include "efuse/definitions/defs_location.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"

namespace orvex {
namespace {

using testing::definition_file;
using testing::Entry;
using testing::ScopedEnv;
using testing::ScratchDir;

// Turns a failed action into its message, so a whole error can be compared at once. An action that
// does not throw gives "(no error)", which matches no expected message.
std::string error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const FatalError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(DefsLocation, BesideTheProgramByDefault) {
    // An inherited value would override the default folder.
    unsetenv("ORVEX_EFUSE_DEFS");
    // Test programs are built into the same bin/ folder as the program.
    const auto expected =
        std::filesystem::path(ORVEX_BINARY).parent_path() / ".." / "share" / "orvex" / "efuse_defs";
    EXPECT_TRUE(std::filesystem::equivalent(efuse_defs_dir(), expected));
}

TEST(DefsLocation, EnvironmentOverridesAndErrorsNameThePath) {
    ScratchDir dir;
    dir.write("sorvin.yaml", definition_file({Entry{.name = "WR_DIS", .len = 32, .type = "uint"}}));
    dir.write("cadrel_v3.0.yaml", definition_file({Entry{.name = "KEY_PURPOSE_0_H"}}));
    ScopedEnv env("ORVEX_EFUSE_DEFS", dir.path().string());

    EXPECT_EQ(efuse_defs_dir(), dir.path());
    const auto sorvin = chip_description("sorvin").load_fields();
    ASSERT_EQ(sorvin->EFUSES.size(), 1u);
    EXPECT_EQ(sorvin->EFUSES[0].type, "uint:32");

    // The explicit name picks the file: the folder has cadrel_v3.0.yaml but no cadrel.yaml.
    const auto cadrel = chip_description("cadrel").load_fields(std::nullopt, "cadrel_v3.0");
    ASSERT_EQ(cadrel->EFUSES.size(), 1u);
    EXPECT_EQ(cadrel->EFUSES[0].name, "KEY_PURPOSE_0_H");

    const auto missing = (dir.path() / "lumet.yaml").string();
    EXPECT_EQ(error_of([] { chip_description("lumet").load_fields(); }),
              "eFuse definition file not found: " + missing);
    EXPECT_EQ(error_of([] { efuse_defs_file("../sorvin"); }),
              "Invalid eFuse definition name '../sorvin'");

    const auto gone = (dir.path() / "gone").string();
    // This folder is never created, and the message must name the variable that led to it.
    ScopedEnv wrong("ORVEX_EFUSE_DEFS", gone);
    EXPECT_EQ(error_of([] { efuse_defs_dir(); }),
              "eFuse definition folder not found: " + gone + " (from ORVEX_EFUSE_DEFS)");
}

}  // namespace
}  // namespace orvex
