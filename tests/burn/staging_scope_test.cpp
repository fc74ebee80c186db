// The staging scope that apply-config stages in, on a real chip's eFuse set (blank sorvin).
#include <gtest/gtest.h>

#include "burn_chip.h"
#include "chips/chip_list.h"
#include "core/fatal_error.h"
#include "efuse/sets/make_kova_efuses.h"
#include "ops/burn_efuse.h"

namespace orvex {
namespace {

using testing::FakeLink;
using testing::LogCapture;

class StagingScopeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        link->chip_name = "SORVIN";
        efuses = make_kova_efuses(chip_description("sorvin"), link);
    }
    std::shared_ptr<FakeLink> link = std::make_shared<FakeLink>();
    std::unique_ptr<KovaEfusesBase> efuses;
};

TEST_F(StagingScopeTest, KeepsStagingQuietAndDefersTheBurn) {
    LogCapture log;
    {
        KovaEfusesBase::StagingScope scope(*efuses);
        stage_efuse_values(*efuses, {{"DIS_TWAI", BigInt(1)}});
        EXPECT_EQ(log.text(), "");
        EXPECT_FALSE(efuses->burn_all(true));  // deferred, nothing asked
    }
    EXPECT_FALSE(efuses->in_batch_mode());
    EXPECT_TRUE(efuses->blocks[0]->write_bits.any());
    stage_efuse_values(*efuses, {{"WDT_BOOT_TIMEOUT_SEL", BigInt(2)}});
    EXPECT_TRUE(log.has("Burning eFuses:\n    - 'WDT_BOOT_TIMEOUT_SEL'")) << log.text();
}

}  // namespace
}  // namespace orvex
