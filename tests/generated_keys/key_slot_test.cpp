// Where generated keys go on real chip descriptions: their sizes, the purposes that take no
// random key, and the check a resumed run makes that a block holds the recorded key.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "core/log.h"
#include "generated_keys/key_texts.h"
#include "ops/manifest_reader.h"
#include "orvex/orvex.h"
#include "provision/generated_key.h"
#include "provision/generated_key_slot.h"

namespace orvex::provision {
namespace {

// With do_not_confirm set, burns go ahead without waiting for an answer at a prompt.
std::unique_ptr<BaseCommands> virtual_chip(const std::string& chip, bool debug = false) {
    return init_commands({.chip = chip, .virt = true, .debug = debug, .do_not_confirm = true});
}

// While alive, everything the library prints goes into `text`.
struct CapturedLog {
    std::ostringstream text;
    CapturedLog() {
        log::set_output(&text);
        log::set_error_output(&text);
    }
    // The log holds a pointer to `text`, so it is reset here, before the member is destroyed.
    ~CapturedLog() {
        log::set_output(nullptr);
        log::set_error_output(nullptr);
    }
};

// An empty purpose leaves the optional unset, which is how a manifest entry without a 'purpose'
// line looks. The classic chip's entries and the missing-purpose case rely on that.
ManifestKey entry(const std::string& block, const std::string& purpose = "") {
    ManifestKey key;
    key.label = key.block = block;
    key.line = 7;
    if (!purpose.empty()) key.purpose = purpose;
    key.generate = true;
    return key;
}

sign::KeyFile key_file(std::span<const std::uint8_t> bytes) {
    return {"generated", {bytes.begin(), bytes.end()}};
}

// A key burned as burn-key burns it, readable, and what held_key makes of the blocks.
struct Placement {
    std::string chip;
    std::string block;
    std::string purpose;  // empty: the classic chip, no purpose
    std::size_t size;
    std::vector<std::string> blocks;  // where the key's parts end up
};

// The size decides how many blocks are filled: the 64-byte key named at BLOCK_KEY2 continues in
// BLOCK_KEY3, 32 bytes in each, while the 16-byte key still takes one whole block. The list in
// `blocks` follows the order of the key's parts.
const Placement PLACEMENTS[] = {
    {"wexa", "BLOCK_KEY0", "XTS_AES_128_KEY", 32, {"BLOCK_KEY0"}},  // byte-reversed
    {"wexa", "BLOCK_KEY1", "HMAC_UP", 32, {"BLOCK_KEY1"}},
    {"wexa", "BLOCK_KEY2", "XTS_AES_256_KEY", 64, {"BLOCK_KEY2", "BLOCK_KEY3"}},
    {"sorvin", "BLOCK_KEY4", "XTS_AES_128_KEY", 32, {"BLOCK_KEY4"}},
    {"rostik", "BLOCK_KEY0", "XTS_AES_128_KEY", 32, {"BLOCK_KEY0"}},
    {"rostik", "BLOCK_KEY0", "XTS_AES_128_KEY_DERIVED_FROM_128_EFUSE_BITS", 16, {"BLOCK_KEY0"}},
    {"lumet", "flash_encryption", "", 32, {"flash_encryption"}},  // byte-reversed
    {"lumet", "BLOCK3", "", 32, {"BLOCK3"}},
};

TEST(GeneratedKeySlot, TheBlocksHoldTheKeyWithItsFingerprint) {
    for (const Placement& p : PLACEMENTS) {
        SCOPED_TRACE(p.chip + " " + p.block + " " + p.purpose);
        // Declared before the commands, so it is destroyed after them and also catches what they
        // print while starting and closing.
        CapturedLog output;
        auto commands = virtual_chip(p.chip, true);
        KovaEfusesBase& efuses = commands->efuse_set("test");
        const KeyCommandsTraits& traits = *commands->key_commands;
        // A wrong size ends the test here, since the keys below are generated with it.
        ASSERT_EQ(generated_key_size(efuses, traits, entry(p.block, p.purpose)), p.size);
        const GeneratedKey key = GeneratedKey::generate(p.size);
        const GeneratedKey other = GeneratedKey::generate(p.size);
        EXPECT_EQ(held_key(efuses, traits, p.blocks, p.purpose, key.fingerprint()),
                  HeldKey::differs);  // blank blocks
        // Purposes belong to the newer chips, so the classic chip uses the overload without them.
        // The trailing flags leave the key readable; AReadProtectedBlockCannotBeCompared leaves
        // them out and gets a block that cannot be read.
        if (p.purpose.empty()) {
            commands->burn_key({p.block}, {key_file(key.bytes())}, true);
        } else {
            commands->burn_key({p.block}, {key_file(key.bytes())}, {p.purpose}, true, true);
        }
        KovaEfusesBase& read = commands->efuse_set("test");
        EXPECT_EQ(held_key(read, traits, p.blocks, p.purpose, key.fingerprint()), HeldKey::matches);
        // A second random key of the same size shows that a match depends on the contents, not
        // merely on the blocks being filled.
        EXPECT_EQ(held_key(read, traits, p.blocks, p.purpose, other.fingerprint()),
                  HeldKey::differs);
        // The burn's log at the debug level shows the key as "??" only.
        EXPECT_NE(output.text.str().find("BURN BLOCK"), std::string::npos);
        EXPECT_EQ(testing::shown_key(output.text.str(), key.bytes()), "");
    }
}

TEST(GeneratedKeySlot, AKeyWithoutItsPurposeYetIsRecognised) {
    // An interrupted run: the key's bits reached the block (as the XTS purpose places them,
    // byte-reversed) but the purpose did not.
    auto commands = virtual_chip("sorvin");
    const GeneratedKey key = GeneratedKey::generate(32);
    std::vector<std::uint8_t> placed(key.bytes().begin(), key.bytes().end());
    std::reverse(placed.begin(), placed.end());
    // USER stores the bytes in the order given, so reversing them first leaves the same bits that
    // an XTS burn would. A key 01 02 ... 20 lies in the block as 20 ... 02 01.
    commands->burn_key({"BLOCK_KEY0"}, {key_file(placed)}, {"USER"}, true, true);
    KovaEfusesBase& efuses = commands->efuse_set("test");
    const KeyCommandsTraits& traits = *commands->key_commands;
    EXPECT_EQ(held_key(efuses, traits, {"BLOCK_KEY0"}, "XTS_AES_128_KEY", key.fingerprint()),
              HeldKey::matches);
    // held_key arranges the block's bytes for the purpose it is asked about. HMAC_UP has no
    // reversal, so the same bits hash as the reversed key and the fingerprint differs.
    EXPECT_EQ(held_key(efuses, traits, {"BLOCK_KEY0"}, "HMAC_UP", key.fingerprint()),
              HeldKey::differs);
}

TEST(GeneratedKeySlot, AReadProtectedBlockCannotBeCompared) {
    auto commands = virtual_chip("sorvin");
    const GeneratedKey key = GeneratedKey::generate(32);
    // Without the extra flags the burn also read-protects the block. The answer must then be
    // `unreadable` and not `differs`, because nothing is known about the contents and a caller
    // must not take the key for a wrong one.
    commands->burn_key({"BLOCK_KEY0"}, {key_file(key.bytes())},
                       std::vector<std::string>{"XTS_AES_128_KEY"});
    EXPECT_EQ(held_key(commands->efuse_set("test"), *commands->key_commands, {"BLOCK_KEY0"},
                       "XTS_AES_128_KEY", key.fingerprint()),
              HeldKey::unreadable);
}

TEST(GeneratedKeySlot, PurposesThatTakeNoRandomKeyAreRefused) {
    // Each text only has to occur somewhere in the message, so some cases give just the part that
    // tells their refusal apart. The last one has no purpose: on the classic chip the block alone
    // decides.
    const struct {
        std::string chip;
        ManifestKey key;
        std::string text;
    } cases[] = {
        {"wexa", entry("BLOCK_KEY0", "SECURE_BOOT_DIGEST0"),
         "SECURE_BOOT_DIGEST0 is the digest of a public key: 'generate: true' makes random key "
         "bytes, give 'public_key_file'"},
        {"wexa", entry("BLOCK_KEY0", "ECDSA_KEY"),
         "ECDSA_KEY takes an ECDSA private key: 'generate: true' makes random key bytes, give its "
         "PEM file as 'file'"},
        {"wexa", entry("BLOCK_KEY0"), "'purpose' is missing"},
        {"wexa", entry("BLOCK_KEY0", "XTS_AES_999"), "'XTS_AES_999' is not a key purpose"},
        {"wexa", entry("BLOCK0", "USER"), "BLOCK0 is not a key block"},
        {"wexa", entry("BLOCK_KEY9", "USER"), "Unknown block name - BLOCK_KEY9"},
        {"rostik", entry("BLOCK_KEY0", "SECURE_BOOT_DIGEST"), "is the digest of a public key"},
        {"lumet", entry("BLOCK2"), "BLOCK2 holds the secure boot digest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chip + " " + c.key.block + " " + c.key.purpose.value_or(""));
        auto commands = virtual_chip(c.chip);
        try {
            // The size is not used: every case must leave through FatalError, and returning at all
            // is the failure. ADD_FAILURE does not stop the loop, so the remaining cases still
            // run.
            generated_key_size(commands->efuse_set("test"), *commands->key_commands, c.key);
            ADD_FAILURE() << "accepted";
        } catch (const FatalError& error) {
            EXPECT_NE(std::string(error.what()).find(c.text), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace orvex::provision
