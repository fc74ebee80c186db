// Each chip's factory picks the field class by class type.
#include <gtest/gtest.h>

#include <cctype>
#include <typeindex>

#include "chips/chip_list.h"
#include "efuse/fields/calibration_fields.h"
#include "efuse/fields/efuse_key_purpose_field.h"
#include "efuse/fields/efuse_mac_field.h"
#include "efuse/fields/efuse_spi_pin_field.h"
#include "field_set.h"
#include "support/every_chip.h"

namespace orvex {
namespace {

using testing::CountingMemoryLink;
using testing::fatal_message;
using testing::FieldSet;
using testing::record;

// Each row builds a one-field set through the chip's factory and checks the class of the field
// that comes out. Where a chip has no special class for a class type, as with "vref" on ulvar or
// "keyblock" on sorvin, the result must be a plain EfuseField; an empty class type gives the same.
TEST(FieldFactory, ClassByChipAndClassType) {
    struct Case {
        const char* chip;
        const char* class_type;
        std::type_index expected;
    };
    const std::type_index plain = typeid(EfuseField);
    const Case cases[] = {
        {"lumet", "spipin", typeid(EfuseSpiPinField)},
        {"sorvin", "spipin", plain},
        {"lumet", "vref", typeid(EfuseVRefField)},
        {"ulvar", "vref", plain},
        {"rostik", "adc_tp", typeid(EfuseAdcPointCalibration)},
        {"wexa", "adc_tp", plain},
        {"wexa", "t_sensor", plain},
        {"dovrin", "t_sensor", typeid(EfuseTempSensor)},
        {"lumet", "t_sensor", plain},
        {"bramik", "mac", typeid(EfuseMacField)},
        {"wexa", "mac", typeid(EfuseMacField)},
        {"sorvin", "keypurpose", typeid(EfuseKeyPurposeField)},
        {"cadrel", "keypurpose", typeid(EfuseKeyPurposeField)},
        {"lumet", "keypurpose", plain},
        {"sorvin", "bitcount", plain},
        {"sorvin", "keyblock", plain},
        {"sorvin", "", plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chip) + " " + c.class_type);
        // Named so that the classic chip's two-point table knows it.
        FieldSet efuses(std::make_shared<CountingMemoryLink>(),
                        chip_description(c.chip).field_traits,
                        {record("ADC1_TP_LOW", 2, 0, 0, 7, "uint:7", c.class_type)});
        // The field is held by base reference, and typeid on a reference to a polymorphic object
        // gives its dynamic type. The match is exact, so a class derived from the expected one
        // would fail too.
        const EfuseFieldBase& field = efuses["ADC1_TP_LOW"];
        EXPECT_EQ(std::type_index(typeid(field)), c.expected);
    }
}

TEST(FieldFactory, EveryChipHasItsTraits) {
    for (std::string_view key : every_chip_key()) {
        std::string upper(key);
        // toupper is undefined for negative values other than EOF, and plain char may be signed,
        // so the character goes through unsigned char first.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(chip_description(key).field_traits.chip, upper);
    }
    // Only the failed lookup matters here, so the cast to void discards the expression's value.
    EXPECT_EQ(fatal_message([] { (void)chip_description("nochip").field_traits; }),
              "Unknown chip 'nochip'");
}

}  // namespace
}  // namespace orvex
