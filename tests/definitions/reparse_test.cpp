// The parsed definition file is kept for the rest of the run; a file rewritten in between is
// parsed again rather than served from what was kept.
#include <gtest/gtest.h>

#include <algorithm>

#include "chips/chip_list.h"
#include "definitions/yaml_fixture.h"
#include "support/scratch_dir.h"

namespace orvex {
namespace {

using testing::definition_file;
using testing::Entry;
using testing::ScratchDir;

bool has_field(const EfuseDefineFields& fields, const std::string& name) {
    return std::any_of(fields.EFUSES.begin(), fields.EFUSES.end(),
                       [&](const Field& f) { return f.name == name; });
}

TEST(DefinitionReparse, RewrittenFileIsReadAgain) {
    ScratchDir dir;
    const std::vector<Entry> first = {{.name = "WR_DIS", .len = 32, .type = "uint:32"},
                                      {.name = "JTAG_SEL_ENABLE", .word = 1}};
    const auto file = dir.write("sorvin.yaml", definition_file(first));
    const auto& rules = chip_description("sorvin").field_rules;
    EXPECT_FALSE(has_field(EfuseDefineFields(rules, file), "DIS_TWAI"));
    EXPECT_TRUE(has_field(EfuseDefineFields(rules, file), "WR_DIS"));

    std::vector<Entry> second = first;
    second.push_back({.name = "DIS_TWAI", .word = 1, .pos = 1});
    dir.write("sorvin.yaml", definition_file(second));
    EXPECT_TRUE(has_field(EfuseDefineFields(rules, file), "DIS_TWAI"));
}

}  // namespace
}  // namespace orvex
