// The checks behind the definition-file test must find the faults they are there for.
#include "defs/definition_checks.h"

#include <gtest/gtest.h>

#include <functional>

#include "chips/chip_list.h"

namespace orvex::testing {
namespace {

// Fills in just enough for a record to pass the checks: the description is there because an empty
// one is a fault. The class type, alternative names and dictionary are left at their defaults, so
// a case that needs them sets them itself.
Field record(std::string name, int blk, int word, int pos, int len, std::string type,
             std::optional<int> wr, ReadDisableBits rd = {}) {
    Field f;
    f.name = std::move(name);
    f.block = blk;
    f.word = word;
    f.pos = pos;
    f.bit_len = len;
    f.type = std::move(type);
    f.write_disable_bit = wr;
    f.read_disable_bit = std::move(rd);
    f.description = "d";
    return f;
}

// A sound start: protection fields, a BLOCK1 field and a whole key block with a field inside.
std::vector<Field> sound_sorvin_records() {
    // The order matters, because the fault cases below change records by index: 1 is RD_DIS, 2 is
    // KEY_PURPOSE_0, 3 is MAC and 5 is KEY_PART. RD_DIS is 7 bits wide to match the chip's seven
    // read-protectable parts.
    return {record("WR_DIS", 0, 0, 0, 32, "uint:32", std::nullopt),
            record("RD_DIS", 0, 1, 0, 7, "uint:7", 0),
            record("KEY_PURPOSE_0", 0, 1, 24, 4, "uint:4", 7),
            record("MAC", 1, 0, 0, 48, "bytes:6", 20),
            record("BLOCK_KEY0", 4, 0, 0, 256, "bytes:32", 23, 0),
            record("KEY_PART", 4, 2, 0, 32, "uint:32", 23, 0)};
}

using Check = std::vector<std::string> (*)(const DefinitionSet&);

// One way to break the sound records, together with the check that must notice it. spoil works on
// its own copy of the records, so the cases do not affect each other.
struct FaultCase {
    const char* what;
    const char* chip;
    std::function<void(std::vector<Field>&)> spoil;
    Check check;
    const char* expected;  // a part of the fault line
};

// Guards against false alarms: the fault cases mean little if a check also complains about records
// that are in order. KEY_PART lies inside BLOCK_KEY0, so this covers the whole-block exception of
// the overlap check too.
TEST(DefinitionChecks, SoundRecordsPass) {
    const DefinitionSet set{"sorvin", chip_description("sorvin"), sound_sorvin_records()};
    for (Check check :
         {check_placement, check_overlaps, check_protection, check_names, check_texts})
        EXPECT_TRUE(check(set).empty());
}

TEST(DefinitionChecks, FindTheirFaults) {
    // The expected numbers follow from the places given. LATE starts at 32 * 5 + 24 = 184 and ends
    // at 184 + 16 = 200, past 6 * 32 = 192. CLASH starts at 32 + 27 = 59, the last bit of
    // KEY_PURPOSE_0, which covers 56 to 59.
    const FaultCase cases[] = {
        {"field past the end of a six-word block", "sorvin",
         [](auto& r) { r.push_back(record("LATE", 1, 5, 24, 16, "uint:16", 20)); }, check_placement,
         "LATE: ends at bit 200, beyond the 192 bits of MAC_SPI_8M_0"},
        {"type that does not match the width", "sorvin", [](auto& r) { r[2].type = "uint:5"; },
         check_placement, "KEY_PURPOSE_0: type 'uint:5' does not match 4 bits"},
        {"MAC address stored as a number", "sorvin",
         [](auto& r) {
             // The new type still stands for 48 bits, so the width test stays quiet and only the
             // rule on byte types can fire. That rule looks at the class type, which record() does
             // not set.
             r[3].type = "uint:48";
             r[3].class_type = "mac";
         },
         check_placement, "MAC: a mac field needs a bytes type, not 'uint:48'"},
        {"field in a block the chip lacks", "sorvin",
         [](auto& r) { r.push_back(record("NOWHERE", 11, 0, 0, 8, "uint:8", 29)); },
         check_placement, "NOWHERE: block 11 does not exist"},
        {"two fields sharing a bit", "sorvin",
         [](auto& r) { r.push_back(record("CLASH", 0, 1, 27, 2, "uint:2", 8)); }, check_overlaps,
         "KEY_PURPOSE_0: overlaps CLASH in BLOCK0"},
        {"block field without the block's read protection", "sorvin",
         [](auto& r) { r[5].read_disable_bit = {}; }, check_protection,
         "KEY_PART: protection bits (23, none) differ from BLOCK_KEY0's (23, 0)"},
        {"write-protection bit beyond WR_DIS", "sorvin",
         [](auto& r) { r[2].write_disable_bit = 32; }, check_protection,
         "KEY_PURPOSE_0: write-protection bit 32 is not in WR_DIS"},
        {"BLOCK0 switch that cannot be write-protected", "sorvin",
         [](auto& r) { r[2].write_disable_bit.reset(); }, check_protection,
         "KEY_PURPOSE_0: has no write-protection bit"},
        {"RD_DIS narrower than the read-protectable parts", "sorvin",
         [](auto& r) { r[1].bit_len = 6; }, check_protection, "RD_DIS: 6 bits for 7"},
        {"alternative name taken by another field", "sorvin",
         [](auto& r) { r[3].alt_names = {"KEY_PART"}; }, check_names,
         "KEY_PART: name 'KEY_PART' is taken by MAC"},
        {"display text for a value the field cannot hold", "sorvin",
         [](auto& r) {
             // The field has 4 bits and holds at most 15, so 16 is the smallest value that does
             // not fit.
             r[2].dictionary = FieldDictionary{{0, "USER"}, {16, "TOO_BIG"}};
         },
         check_texts, "KEY_PURPOSE_0: dict value 16 ('TOO_BIG') does not fit 4 bits"},
        {"field without a description", "sorvin", [](auto& r) { r[3].description.clear(); },
         check_texts, "MAC: has no description"},
        {"looked-up field with the wrong width", "sorvin", [](auto& r) { r[2].bit_len = 3; },
         check_looked_up_fields, "KEY_PURPOSE_0: 3 bits, expected 4"},
        {"looked-up field missing", "sorvin", [](auto& r) { r.erase(r.begin() + 3); },
         check_looked_up_fields, "MAC: missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh set for each case, since spoil changes it in place.
        auto records = sound_sorvin_records();
        c.spoil(records);
        const DefinitionSet set{c.chip, chip_description(c.chip), records};
        const auto faults = c.check(set);
        bool found = false;
        // One matching line is enough. Other faults may appear beside it, because a changed record
        // can break more than one rule and this small set need not hold every field that is looked
        // up.
        for (const auto& f : faults) found = found || f.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << "expected: " << c.expected;
    }
}

// Shows both sides of the 192-bit limit. TOO_HIGH ends at 6 * 32 + 8 = 200 and is reported, FITS
// ends at 5 * 32 + 24 + 8 = 192 and passes, and the 256-bit field is exempt because it fills the
// whole block.
TEST(DefinitionChecks, ClassicChipFieldsFitThreeQuarterCoding) {
    const auto& lumet = chip_description("lumet");
    const DefinitionSet set{"lumet",
                            lumet,
                            {record("BLOCK3_WHOLE", 3, 0, 0, 256, "bytes:32", 9, 2),
                             record("TOO_HIGH", 3, 6, 0, 8, "uint:8", 9, 2),
                             record("FITS", 3, 5, 24, 8, "uint:8", 9, 2)}};
    const auto faults = check_placement(set);
    // Exactly one fault shows that the other two records were accepted. ASSERT is needed because
    // faults[0] is read next.
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("TOO_HIGH: ends at bit 200, beyond the 192 bits of BLOCK3"),
              std::string::npos);
}

// The block has read bits 0 and 1, one for each half, and the record names only bit 0. The message
// has BLOCK_KEY0 twice because the field and its block share that name.
TEST(DefinitionChecks, HalfProtectedKeyBlockNeedsBothBits) {
    const DefinitionSet set{"rostik",
                            chip_description("rostik"),
                            {record("WR_DIS", 0, 0, 0, 32, "uint:32", std::nullopt),
                             record("RD_DIS", 0, 1, 0, 2, "uint:2", 0),
                             record("BLOCK_KEY0", 3, 0, 0, 256, "bytes:32", 7, 0)}};
    const auto faults = check_protection(set);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(
        faults[0].find("BLOCK_KEY0: protection bits (7, 0) differ from BLOCK_KEY0's (7, 0 1)"),
        std::string::npos);
}

TEST(DefinitionChecks, RevisionFieldsMeetTheChipFile) {
    // MAC_COPY covers bits 32 to 39 of block 1, inside the base file's MAC at bits 0 to 47.
    // OLD_SWITCH asks for write-protection bit 40, but WR_DIS has 32 bits.
    DefinitionSet set{"sorvin_v9.9",
                      chip_description("sorvin"),
                      {record("MAC_COPY", 1, 1, 0, 8, "uint:8", 20, {}),
                       record("OLD_SWITCH", 0, 5, 0, 1, "bool", 40)}};
    set.records[0].alt_names = {"KEY_PURPOSE_0"};
    // WR_DIS and RD_DIS come only from these base records; without them check_protection would
    // return early with a different fault.
    set.base_records = sound_sorvin_records();
    const auto overlaps = check_overlaps(set);
    // A single fault means that pairs within the base file are left out. MAC is named first
    // because base records precede the added ones.
    ASSERT_EQ(overlaps.size(), 1u);
    EXPECT_NE(overlaps[0].find("MAC: overlaps MAC_COPY"), std::string::npos);
    const auto names = check_names(set);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(names[0].find("MAC_COPY: name 'KEY_PURPOSE_0' is taken by KEY_PURPOSE_0"),
              std::string::npos);
    // MAC_COPY has the same bits as its block, write bit 20 and no read bit, so only OLD_SWITCH is
    // left to report.
    const auto protection = check_protection(set);
    ASSERT_EQ(protection.size(), 1u);
    EXPECT_NE(protection[0].find("OLD_SWITCH: write-protection bit 40 is not in WR_DIS"),
              std::string::npos);
}

}  // namespace
}  // namespace orvex::testing
