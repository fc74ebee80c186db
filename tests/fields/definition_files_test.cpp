// Every chip's definition file through the chip's factory: each field shows its value by its class.
#include <gtest/gtest.h>

#include "chips/chip_list.h"
#include "efuse/model/check_arg_value.h"
#include "field_set.h"
#include "support/every_chip.h"

namespace orvex {
namespace {

using testing::CountingMemoryLink;
using testing::FieldSet;

// All records of a loader, calculated ones last (they are computed from the others).
std::vector<Field> all_records(const EfuseDefineFields& fields) {
    std::vector<Field> out;
    for (const auto* list :
         {&fields.EFUSES, &fields.KEYBLOCKS, &fields.BLOCK2_CALIBRATION_EFUSES,
          &fields.KEYBLOCKS_256, &fields.CUSTOM_MAC, &fields.ADC_CALIBRATION, &fields.CALC}) {
        out.insert(out.end(), list->begin(), list->end());
    }
    return out;
}

// The value a blank chip shows for a field, where it tells the field's class apart.
const std::map<std::string, std::string>& blank_values(bool classic) {
    static const std::map<std::string, std::string> rs = {
        {"MAC", "00:00:00:00:00:00 (OK)"},
        {"CUSTOM_MAC", "00:00:00:00:00:00 (OK)"},
        {"MAC_EUI64", "00:00:00:00:00:00:00:00 (OK)"},
        {"TEMP_CALIB", "0.0"},
        {"WAFER_VERSION_MINOR", "0"},
        {"RECOVERY_BOOTLOADER_FLASH_SECTOR", "0"},
    };
    static const std::map<std::string, std::string> lumet = {
        {"MAC", "00:00:00:00:00:00 (CRC 0x00 OK)"},
        {"CUSTOM_MAC", "00:00:00:00:00:00 (CRC 0x00 OK)"},
        {"ADC_VREF", "1100"},
        {"ADC1_TP_LOW", "278"},
        {"ADC2_TP_HIGH", "3406"},
        {"WAFER_VERSION_MAJOR", "0"},
        {"PKG_VERSION", "0"},
    };
    return classic ? lumet : rs;
}

// `revision`: a file that replaces the chip's file; `extra`: a file whose EFUSES list is added to
// the chip's fields.
void check_blank_chip(std::string_view key, const std::optional<std::string>& revision,
                      const std::optional<std::string>& extra = std::nullopt) {
    SCOPED_TRACE(std::string(key) + " " + revision.value_or(extra.value_or("")));
    const ChipDescription& tables = chip_description(key);
    std::vector<Field> records = all_records(*tables.load_fields(std::nullopt, revision));
    if (extra) {
        const auto added = tables.load_fields(std::nullopt, extra)->EFUSES;
        records.insert(records.end(), added.begin(), added.end());
    }
    FieldSet efuses(std::make_shared<CountingMemoryLink>(), chip_description(key).field_traits, {},
                    tables.blocks.BLOCKS);
    efuses.REGS = &tables.regs;
    for (const Field& r : records) {
        ASSERT_NO_THROW(efuses.efuses.push_back(
            EfuseField::convert(efuses, r, chip_description(key).field_traits)))
            << r.name;
    }
    std::size_t checked = 0;
    const auto& expected = blank_values(key == "lumet");
    for (const auto& field : efuses) {
        std::string shown;
        ASSERT_NO_THROW(shown = value_text(field->get())) << field->name;
        // This chip keeps its temperature calibration as a plain number.
        if (key == "wexa" && field->name == "TEMP_CALIB") continue;
        if (auto it = expected.find(field->name); it != expected.end()) {
            EXPECT_EQ(shown, it->second) << field->name;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0U);

    // A custom MAC typed on the command line is staged as the address bytes.
    if (efuses.find_field("CUSTOM_MAC") != nullptr) {
        testing::LogCapture log;
        EfuseFieldBase& custom = efuses["CUSTOM_MAC"];
        ASSERT_NO_THROW(custom.save(CheckArgValue(efuses, "CUSTOM_MAC")("AA:CD:EF:01:02:03")));
        EXPECT_EQ(value_text(custom.get(false)).substr(0, 18), "aa:cd:ef:01:02:03 ");
    }
}

TEST(DefinitionFiles, EveryFieldShowsItsValueOnABlankChip) {
    for (std::string_view key : every_chip_key()) check_blank_chip(key, std::nullopt);
    check_blank_chip("ysolt", std::nullopt, "ysolt_v0.0_v1.1");
    check_blank_chip("cadrel", "cadrel_v3.0");
}

}  // namespace
}  // namespace orvex
