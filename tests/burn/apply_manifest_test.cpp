// A parsed manifest applied to a real chip's eFuse set (blank sorvin) through the library entry,
// and the staging scope it stages in.
#include <gtest/gtest.h>

#include "burn_chip.h"
#include "chips/chip_list.h"
#include "core/fatal_error.h"
#include "efuse/sets/make_kova_efuses.h"
#include "ops/apply_config.h"
#include "ops/burn_efuse.h"

namespace orvex {
namespace {

using testing::LogCapture;
using testing::FakeLink;

// The set is built over the fake link, and both are told the same chip: the link by its display
// name in capitals, the set by the lower-case key of its description.
class ApplyManifest : public ::testing::Test {
  protected:
    void SetUp() override {
        link->chip_name = "SORVIN";
        efuses = make_kova_efuses(chip_description("sorvin"), link);
    }
    std::shared_ptr<FakeLink> link = std::make_shared<FakeLink>();
    std::unique_ptr<KovaEfusesBase> efuses;
};

TEST_F(ApplyManifest, StagingScopeKeepsStagingQuietAndDefersTheBurn) {
    LogCapture log;
    {
        // While the scope lives, staging prints nothing and burn_all returns false. Its destructor
        // runs at the closing brace below, so the braces decide when batch mode ends.
        KovaEfusesBase::StagingScope scope(*efuses);
        stage_efuse_values(*efuses, {{"DIS_TWAI", BigInt(1)}});
        EXPECT_EQ(log.text(), "");
        EXPECT_FALSE(efuses->burn_all(true));  // deferred, nothing asked
    }
    EXPECT_FALSE(efuses->in_batch_mode());
    // Ending the scope does not drop what was staged: the DIS_TWAI bit still waits in BLOCK0.
    EXPECT_TRUE(efuses->blocks[0]->write_bits.any());
    // The same call outside the scope does print, which shows that the empty log above came from
    // the scope.
    stage_efuse_values(*efuses, {{"WDT_BOOT_TIMEOUT_SEL", BigInt(2)}});
    EXPECT_TRUE(log.has("Burning eFuses:\n    - 'WDT_BOOT_TIMEOUT_SEL'")) << log.text();
}

Manifest field_and_memory_key(std::span<const std::uint8_t> key_bytes = {}) {
    Manifest manifest;
    manifest.chip = "sorvin";
    manifest.fields.push_back({"DIS_TWAI", 3, "1"});
    ManifestKey key;
    key.label = "BLOCK_KEY2";
    key.line = 5;
    key.block = "BLOCK_KEY2";
    key.purpose = "HMAC_UP";
    key.generated_bytes = key_bytes;
    manifest.keys.push_back(key);
    return manifest;
}

TEST_F(ApplyManifest, AKeyHeldInMemoryIsStagedAndNeverShown) {
    efuses->use_batch_mode();  // stage only: the burn is left to the end of the batch
    // One repeated byte value makes a leak easy to find: a lower-case hex dump of the key would
    // contain "5a".
    const Bytes key(32, 0x5a);
    LogCapture log;
    const ManifestApplyResult result =
        apply_manifest(*efuses, field_and_memory_key(key), {.name = "board.yaml"});
    EXPECT_EQ(result.outcome, ManifestApplyResult::Outcome::deferred);
    ASSERT_EQ(result.planned.size(), 2u);
    EXPECT_EQ(result.planned[0].label, "DIS_TWAI");
    EXPECT_FALSE(result.planned[0].unchanged);
    EXPECT_EQ(result.planned[1].wanted, "purpose HMAC_UP, key held in memory");
    EXPECT_TRUE(log.has("Manifest board.yaml: 2 to burn, 0 unchanged.")) << log.text();
    EXPECT_FALSE(log.has("5a")) << log.text();
    const auto id = efuses->get_index_block_by_name("BLOCK_KEY2");
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(efuses->blocks[static_cast<std::size_t>(*id)]->write_bits,
              BitString::from_bytes_address(key));
}

TEST_F(ApplyManifest, WithoutTheKeyBytesTheEntryIsAProblemAndNothingIsStaged) {
    efuses->use_batch_mode();
    LogCapture log;
    EXPECT_THROW(apply_manifest(*efuses, field_and_memory_key(), {.name = "board.yaml"}),
                 FatalError);
    EXPECT_TRUE(log.has("  line 5: BLOCK_KEY2: give 'file' or 'public_key_file'")) << log.text();
    // The DIS_TWAI entry is valid, yet it must not be staged either, because one bad entry refuses
    // the whole manifest.
    for (const auto& block : efuses->blocks) EXPECT_TRUE(block->write_bits.none()) << block->name;
}

}  // namespace
}  // namespace orvex
