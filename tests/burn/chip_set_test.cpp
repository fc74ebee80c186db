/*
 * Runs burn commands against the eFuse set of a real chip family instead of the small test tables,
 * to check its field names, layout and rules. Batch mode is switched on in SetUp, so commands stop
 * after staging and the results are read from the write side. What one command stages stays there
 * for the rest of the test.
 */
#include <gtest/gtest.h>

#include "burn_chip.h"
#include "chips/chip_list.h"
#include "core/fatal_error.h"
#include "efuse/model/check_arg_value.h"
#include "efuse/sets/make_kova_efuses.h"
#include "ops/burn_efuse.h"
#include "ops/custom_mac.h"
#include "ops/protect_efuse.h"

namespace orvex {
namespace {

using testing::FakeLink;
using testing::LogCapture;

// The burn commands over a real chip's eFuse set (blank chip), staging only.
class ChipSetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        link->chip_name = "SORVIN";
        efuses = make_kova_efuses(chip_description("sorvin"), link);
        efuses->use_batch_mode();
    }
    std::shared_ptr<FakeLink> link = std::make_shared<FakeLink>();
    std::unique_ptr<KovaEfusesBase> efuses;

    bool nothing_staged() const {
        for (const auto& block : efuses->blocks) {
            if (block->write_bits.any()) return false;
        }
        return true;
    }
};

TEST_F(ChipSetTest, CustomMacInTheCodedUserBlock) {
    LogCapture log;
    EfuseValue mac = CheckArgValue(*efuses, "CUSTOM_MAC")(std::string("AA:CD:EF:01:02:03"));
    // MAC_CUSTOM is accepted as another name for the field, and the log lists it as CUSTOM_MAC.
    burn_efuse(*efuses, {{"MAC_CUSTOM", mac}});
    EXPECT_TRUE(
        log.has("The eFuses to burn:\n  from BLOCK3\n     - CUSTOM_MAC\n"
                "    ATTENTION! This BLOCK uses NOT the NONE coding scheme and after "
                "'BURN', these efuses can not be burned in the feature:\n" +
                std::string(15, ' ') + "['BLOCK_USR_DATA']\n\n" +
                "Burning eFuses (see 'ATTENTION!' above):\n"))
        << log.text();
    // The staged MAC takes bytes 24 to 29 of the 32-byte block, in the order it was written.
    EXPECT_EQ((*efuses)["BLOCK_USR_DATA"].get(false),
              EfuseValue(std::string("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                                     "00 00 00 00 aa cd ef 01 02 03 00 00")));
}

TEST_F(ChipSetTest, RefusedBeforeStaging) {
    LogCapture log;
    // The lowest bit of the first byte marks a multicast address: 01 has it set and is refused,
    // while 02 below is unicast and is staged.
    EXPECT_THROW(burn_custom_mac(*efuses, std::string("01:00:00:00:00:01"), nullptr), FatalError);
    EXPECT_THROW(read_protect_efuse(*efuses, {"BLOCK_KEY0"}), FatalError);  // purpose USER
    EXPECT_TRUE(nothing_staged());
    burn_custom_mac(*efuses, std::string("02:00:00:00:00:01"), nullptr);
    EXPECT_FALSE(nothing_staged());
}

}  // namespace
}  // namespace orvex
