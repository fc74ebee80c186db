// A generated key applied in memory through apply-config's entry point for a parsed manifest, as
// provision applies it: the key reaches its blocks, and no output at any log level shows it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/log.h"
#include "generated_keys/key_texts.h"
#include "ops/apply_config.h"
#include "ops/manifest_reader.h"
#include "orvex/orvex.h"
#include "provision/generated_key.h"
#include "provision/generated_key_slot.h"

namespace orvex::provision {
namespace {

struct CapturedLog {
    std::ostringstream text;
    CapturedLog() {
        log::set_output(&text);
        log::set_error_output(&text);
    }
    ~CapturedLog() {
        log::set_output(nullptr);
        log::set_error_output(nullptr);
    }
};

ManifestKey generated_entry(const std::string& block, const std::string& purpose,
                            const GeneratedKey& key, bool read_protect) {
    ManifestKey entry;
    entry.label = entry.block = block;
    entry.line = 4;
    entry.purpose = purpose;
    entry.generate = true;
    entry.read_protect = read_protect;
    entry.generated_bytes = key.bytes();
    return entry;
}

TEST(ApplyGeneratedKey, TheKeyReachesItsBlocksAndNoOutputShowsIt) {
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "--debug" : "normal");
        const GeneratedKey xts = GeneratedKey::generate(64);
        const GeneratedKey hmac = GeneratedKey::generate(32);
        Manifest manifest;
        manifest.chip = "wexa";
        manifest.chip_line = 1;
        // Readable, so that the test can check the blocks; the HMAC key is read-protected.
        manifest.keys.push_back(generated_entry("BLOCK_KEY0", "XTS_AES_256_KEY", xts, false));
        manifest.keys.push_back(generated_entry("BLOCK_KEY3", "HMAC_UP", hmac, true));
        CapturedLog output;
        auto commands =
            init_commands({.chip = "wexa", .virt = true, .debug = debug, .do_not_confirm = true});
        const ManifestApplyResult result =
            apply_manifest(commands->efuse_set("test"), manifest, {"product.yaml"});
        EXPECT_EQ(result.outcome, ManifestApplyResult::Outcome::burned);
        const std::string text = output.text.str();
        EXPECT_NE(text.find("purpose XTS_AES_256_KEY, generated key, second half into BLOCK_KEY1"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("The chip matches the manifest."), std::string::npos) << text;
        // The search finds a key shown as a summary or burn-key with --show-sensitive-info would.
        ASSERT_NE(testing::shown_key("BLOCK_KEY3 = " + testing::key_texts(hmac.bytes())[1] + " R/-",
                                     hmac.bytes()),
                  "");
        EXPECT_EQ(testing::shown_key(text, xts.bytes()), "");
        EXPECT_EQ(testing::shown_key(text, hmac.bytes()), "");

        KovaEfusesBase& efuses = commands->efuse_set("test");
        const KeyCommandsTraits& traits = *commands->key_commands;
        EXPECT_EQ(held_key(efuses, traits, {"BLOCK_KEY0", "BLOCK_KEY1"}, "XTS_AES_256_KEY",
                           xts.fingerprint()),
                  HeldKey::matches);
        EXPECT_EQ(held_key(efuses, traits, {"BLOCK_KEY3"}, "HMAC_UP", hmac.fingerprint()),
                  HeldKey::unreadable);
    }
}

}  // namespace
}  // namespace orvex::provision
