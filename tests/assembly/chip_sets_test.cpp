// The eFuse set of every chip family, built from its definition file over a link.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "chips/chip_list.h"
#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/definitions/efuse_define_fields.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/sets/make_kova_efuses.h"
#include "support/every_chip.h"
#include "support/log_capture.h"
#include "test_link.h"

namespace orvex {
namespace {

using testing::blank_chip;
using testing::burn_field;

using testing::LogCapture;

// Names are listed in the order in which the set iterates, so a comparison checks the order of the
// fields as well as their presence.
std::vector<std::string> names_of(const KovaEfusesBase& efuses) {
    std::vector<std::string> names;
    for (const auto& field : efuses) names.push_back(field->name);
    return names;
}

std::vector<std::string> names_of(const std::vector<Field>& records) {
    std::vector<std::string> names;
    for (const Field& r : records) names.push_back(r.name);
    return names;
}

// Looks without side effects, whereas lookup() may add a deferred list to the set.
bool has_field(const KovaEfusesBase& efuses, const std::string& name) {
    return efuses.find_field(name) != nullptr;
}

// Joins the lists in the order given and keeps duplicates, so a field that is expected twice or
// built twice is not hidden.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::unique_ptr<KovaEfusesBase> build(std::string_view key, const KovaPtr& link,
                                      bool skip_connect = false) {
    return make_kova_efuses(chip_description(key), link, {.skip_connect = skip_connect});
}

// Runs each test once for every chip key. The member log_ captures the log for the length of the
// test.
class EveryChip : public ::testing::TestWithParam<std::string_view> {
  protected:
    LogCapture log_;
};

// With skip_connect nothing is read: every block is zeros, the calibration fields are there and
// no calculated field exists.
TEST_P(EveryChip, SkipConnectReadsNothingAndOffersEveryStoredField) {
    const std::string_view key = GetParam();
    auto link = blank_chip(key);
    auto efuses = build(key, link, /*skip_connect=*/true);
    const EfuseDefineFields& f = *efuses->Fields;

    // The link counts each call it receives, so zero here proves that building the set did not
    // touch the chip.
    EXPECT_EQ(link->reads, 0);
    EXPECT_EQ(link->security_calls, 0);
    EXPECT_EQ(efuses->blocks.size(), chip_description(key).blocks.BLOCKS.size());
    std::vector<std::string> expected;
    if (key == "lumet") {
        // As the coding scheme is not read, the set falls back to the 256-bit key blocks. Both
        // optional lists are offered because nothing can tell whether the chip uses them.
        expected = concat({names_of(f.EFUSES), names_of(f.KEYBLOCKS_256), names_of(f.CUSTOM_MAC),
                           names_of(f.ADC_CALIBRATION)});
    } else {
        expected = concat(
            {names_of(f.EFUSES), names_of(f.KEYBLOCKS), names_of(f.BLOCK2_CALIBRATION_EFUSES)});
        // These early-revision fields come after the calibration list here. On a connected blank
        // chip they come after the calculated fields instead.
        if (key == "ysolt")
            expected.insert(expected.end(),
                            {"ECC_CONST_TIME_EN", "FLASH_CS_SETUP_CYCLES", "GLITCH_RESET_EN"});
    }
    EXPECT_EQ(names_of(*efuses), expected);
    for (const auto& field : *efuses) EXPECT_FALSE(field->is_field_calculated()) << field->name;
}

// A blank chip: stored fields, then the calculated ones; calibration fields stay out (block
// version 0) until one of them is asked for, which brings in the whole list.
TEST_P(EveryChip, BlankChipDefersCalibrationUntilLookedUp) {
    const std::string_view key = GetParam();
    auto link = blank_chip(key);
    auto efuses = build(key, link);
    const EfuseDefineFields& f = *efuses->Fields;
    // Guards the test itself: this set must really come from the chip and not from the path that
    // skips the connection.
    EXPECT_GT(link->reads, 0);

    std::vector<std::string> expected;
    std::vector<std::string> deferred;
    if (key == "lumet") {
        expected = concat({names_of(f.EFUSES), names_of(f.KEYBLOCKS_256), names_of(f.CALC)});
        // Only the custom MAC list is looked up here. The calibration list of this chip depends on
        // another field and stays out throughout the test.
        deferred = names_of(f.CUSTOM_MAC);
    } else {
        expected = concat({names_of(f.EFUSES), names_of(f.KEYBLOCKS), names_of(f.CALC)});
        if (key == "ysolt")
            expected.insert(expected.end(),
                            {"ECC_CONST_TIME_EN", "FLASH_CS_SETUP_CYCLES", "GLITCH_RESET_EN"});
        deferred = names_of(f.BLOCK2_CALIBRATION_EFUSES);
    }
    EXPECT_EQ(names_of(*efuses), expected);
    // Every field shows a value on a blank chip.
    for (const auto& field : *efuses) EXPECT_NO_THROW(field->get_meaning()) << field->name;

    ASSERT_FALSE(deferred.empty());
    // The last name of the list is asked for, so finding the earlier names afterwards shows that
    // the whole list was added and not just the fields up to the match.
    const std::string wanted = deferred.back();
    EXPECT_EQ(efuses->lookup(wanted).name, wanted);
    expected.insert(expected.end(), deferred.begin(), deferred.end());
    EXPECT_EQ(names_of(*efuses), expected);
    // A second lookup finds the field without adding the list again.
    efuses->lookup(deferred.front());
    // The size is compared because a list added twice would still let the lookup succeed.
    EXPECT_EQ(efuses->efuses.size(), expected.size());
}

TEST_P(EveryChip, UnknownNameFailsAndAddsNothing) {
    auto efuses = build(GetParam(), blank_chip(GetParam()));
    // The count is taken before the failing lookup, since a search through the deferred lists must
    // not leave any of them in the set.
    const std::size_t count = efuses->efuses.size();
    EXPECT_THROW(efuses->lookup("NOT_A_FIELD"), EfuseNotFound);
    EXPECT_EQ(efuses->efuses.size(), count);
}

TEST_P(EveryChip, RefusesALinkToAnotherChip) {
    auto link = blank_chip(GetParam());
    // The link now reports a chip name that differs from the one in the chip's description, and
    // the build must notice this.
    link->name = "OTHER";
    const std::string display(chip_description(GetParam()).name);
    // The exception is caught by hand because the text is compared too; EXPECT_THROW would check
    // the type alone.
    try {
        build(GetParam(), link);
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Expected the 'kova' param for " + display + " chip but got for 'OTHER'.");
    }
}

// Every chip but the classic one refuses a chip in secure download mode, unless it reads nothing.
TEST_P(EveryChip, SecureDownloadMode) {
    const std::string_view key = GetParam();
    auto link = blank_chip(key);
    link->security_flags = SECURITY_FLAG_SECURE_DOWNLOAD;
    // Building without a connection does not ask for the security info, so the flag cannot stop
    // it.
    EXPECT_NO_THROW(build(key, link, /*skip_connect=*/true));
    if (key == "lumet") {
        EXPECT_NO_THROW(build(key, link));
        return;
    }
    try {
        build(key, link);
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "Secure Download Mode is enabled. The tool can not read eFuses.");
    }
    // Every flag except the secure download one is set, so the build may react to that single bit
    // and not to any non-zero value.
    link->security_flags = ~SECURITY_FLAG_SECURE_DOWNLOAD;
    EXPECT_NO_THROW(build(key, link));
}

// A protection register takes the bits to add: in every chip's set WR_DIS and RD_DIS are one,
// and no other field is.
TEST_P(EveryChip, OnlyWrDisAndRdDisAreProtectionRegisters) {
    auto efuses = build(GetParam(), blank_chip(GetParam()));
    std::vector<std::string> registers;
    for (const auto& field : *efuses)
        if (field->protection_register) registers.push_back(field->name);
    EXPECT_EQ(registers, (std::vector<std::string>{"WR_DIS", "RD_DIS"}));
}

INSTANTIATE_TEST_SUITE_P(Chips, EveryChip, ::testing::ValuesIn(every_chip_key()),
                         [](const auto& info) { return std::string(info.param); });

// Calibration fields on a chip: absent just below the chip's block-version threshold, present
// from it on. The chips without a threshold never build them at once.
struct Threshold {
    std::string_view key;
    int major_below, minor_below;  // block version just below
    // The minor version is ignored when major_at is -1.
    int major_at, minor_at;        // block version at the threshold (-1: no threshold)
};

class CalibrationThreshold : public ::testing::TestWithParam<Threshold> {
  protected:
    LogCapture log_;
};

TEST_P(CalibrationThreshold, BlockVersionDecides) {
    const Threshold t = GetParam();
    // Builds a set on a new chip with the given block version and returns whether the calibration
    // fields are in it.
    auto probe = [&](int major, int minor) {
        auto link = blank_chip(t.key);
        burn_field(*link, t.key, "BLK_VERSION_MAJOR", static_cast<std::uint64_t>(major));
        if (minor != 0) burn_field(*link, t.key, "BLK_VERSION_MINOR", minor);
        auto efuses = build(t.key, link);
        const auto& calibration = efuses->Fields->BLOCK2_CALIBRATION_EFUSES;
        EXPECT_FALSE(calibration.empty());
        // The list must be present as a whole or absent as a whole. If two of three fields were
        // found, both flags would end up false and the check after the loop would fail.
        bool all = true, none = true;
        for (const Field& r : calibration) {
            const bool present = has_field(*efuses, r.name);
            all = all && present;
            none = none && !present;
        }
        // Block version 0.7 must read as 7 and 1.0 as 100, which confirms that the burned fields
        // reached the set.
        EXPECT_EQ(efuses->get_block_version(), 100 * major + minor);
        EXPECT_TRUE(all || none);
        return all;
    };
    EXPECT_FALSE(probe(t.major_below, t.minor_below));
    // For chips without a threshold, only the absence of the fields at the version above is
    // checked.
    if (t.major_at >= 0) {
        EXPECT_TRUE(probe(t.major_at, t.minor_at));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Chips, CalibrationThreshold,
    ::testing::Values(Threshold{"sorvin", 0, 7, 1, 0}, Threshold{"quarn", 0, 7, 1, 0},
                      Threshold{"rostik", 0, 0, 0, 1}, Threshold{"pellix", 0, 0, 0, 1},
                      Threshold{"tamsk", 0, 0, 0, 1}, Threshold{"ulvar", 0, 0, 0, 1},
                      Threshold{"vesko", 0, 0, 0, 1}, Threshold{"wexa", 0, 0, 0, 1},
                      Threshold{"ysolt", 0, 1, 0, 2}, Threshold{"zerret", 0, 1, 0, 2},
                      Threshold{"cadrel", 0, 0, 0, 1}, Threshold{"bramik", 3, 7, -1, -1},
                      Threshold{"dovrin", 3, 7, -1, -1}),
    [](const auto& info) { return std::string(info.param.key); });

}  // namespace
}  // namespace orvex
