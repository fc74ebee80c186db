// Checks every shipped definition file against its chip's block table and against the fields the
// program looks up by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "chips/chip_list.h"
#include "defs/definition_checks.h"
#include "efuse/definitions/efuse_fields_base.h"
#include "support/every_chip.h"

namespace orvex::testing {
namespace {

namespace fs = std::filesystem;

// definition_names() reads this path while gtest registers the parameterised tests, so it must be
// a namespace-scope constant that is ready before main starts.
const fs::path kDefsDir = fs::path(ORVEX_SOURCE_DIR) / "efuse_defs";

std::vector<std::string> definition_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kDefsDir))
        if (entry.path().extension() == ".yaml") names.push_back(entry.path().stem().string());
    // Directory iteration has no fixed order; sorting keeps the test order stable and lets the
    // names be compared with a sorted list.
    std::sort(names.begin(), names.end());
    return names;
}

// "cadrel_v3.0" belongs to "cadrel".
std::string chip_of(const std::string& name) {
    // A full match with a chip key wins before any cutting. Otherwise the name ends at the first
    // "_v", so "ysolt_v0.0_v1.1" gives "ysolt"; without "_v", find returns npos and substr keeps
    // the whole name.
    const auto& keys = every_chip_key();
    if (std::find(keys.begin(), keys.end(), name) != keys.end()) return name;
    return name.substr(0, name.find("_v"));
}

std::vector<Field> read_records(const std::string& name) {
    const fs::path path = kDefsDir / (name + ".yaml");
    return definition_file_records(path.string());
}

DefinitionSet load_set(const std::string& name) {
    DefinitionSet set{name, chip_description(chip_of(name)), read_records(name)};
    // A file without its own WR_DIS record counts as an addition, and its chip's records are
    // loaded beside it; a file with WR_DIS stands alone and base_records stays empty.
    const bool adds_to_chip_file = std::none_of(set.records.begin(), set.records.end(),
                                                [](const Field& f) { return f.name == "WR_DIS"; });
    if (adds_to_chip_file) set.base_records = read_records(chip_of(name));
    return set;
}

std::string joined(const std::vector<std::string>& faults) {
    std::string text;
    for (const auto& f : faults) text += "\n  " + f;
    return text;
}

TEST(DefinitionFiles, EveryChipAndRevisionHasOne) {
    std::vector<std::string> expected{"cadrel_v3.0", "ysolt_v0.0_v1.1"};
    for (auto key : every_chip_key()) expected.emplace_back(key);
    // Both lists are sorted, so a file nobody expects fails the comparison just as a missing one
    // does.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(definition_names(), expected);
}

class DefinitionFile : public ::testing::TestWithParam<std::string> {};

TEST_P(DefinitionFile, LoadsThroughItsChipLoader) {
    // The loader reads from the definition folder; point it at the files of this source tree.
    ::setenv("ORVEX_EFUSE_DEFS", kDefsDir.c_str(), 1);
    const std::string name = GetParam();
    const std::string chip = chip_of(name);
    const auto& tables = chip_description(chip);
    // A chip's own file loads with no revision; any other passes its whole name, "cadrel_v3.0" and
    // not "v3.0".
    const auto revision = name == chip ? std::nullopt : std::optional<std::string>(name);
    EXPECT_NO_THROW(tables.load_fields(std::nullopt, revision));
}

TEST_P(DefinitionFile, FieldsLieInsideTheirBlocksWithMatchingTypes) {
    const auto faults = check_placement(load_set(GetParam()));
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST_P(DefinitionFile, NoFieldsOverlap) {
    const auto faults = check_overlaps(load_set(GetParam()));
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST_P(DefinitionFile, ProtectionBitsExistAndFollowTheBlockTable) {
    const auto faults = check_protection(load_set(GetParam()));
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST_P(DefinitionFile, NamesAreUnique) {
    const auto faults = check_names(load_set(GetParam()));
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST_P(DefinitionFile, FieldsAreDescribed) {
    const auto faults = check_texts(load_set(GetParam()));
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST_P(DefinitionFile, LookedUpFieldsExistWithTheirWidths) {
    const auto faults = check_looked_up_fields(load_set(GetParam()));
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    // gtest accepts letters, digits and underscores in test names, so "cadrel_v3.0" becomes
    // "cadrel_v3_0". Two files whose names differ just in replaced characters would clash.
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
    return name;
}

// The parameters come from the folder, so a new definition file gets all the checks below the
// fixture without a change here.
INSTANTIATE_TEST_SUITE_P(Shipped, DefinitionFile, ::testing::ValuesIn(definition_names()),
                         test_name);

}  // namespace
}  // namespace orvex::testing
