/*
 * Tests how key entries are fitted to key blocks before a burn: finding a free block, splitting a
 * key too long for one block, and turning ECDSA key files into raw bytes. Entries are parallel
 * lists of block names, data and purposes, and a split adds one item to all three at the same
 * position. Blocks are made busy by presetting burned bits on the fake chip. Key contents are
 * either counting bytes or keys freshly made by openssl, so the expected halves are computed, not
 * written out.
 */
#include "ops/key_blocks.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "burn_chip.h"
#include "core/fatal_error.h"
#include "sign/ecdsa_signing_key.h"
#include "support/scratch_dir.h"

namespace orvex {
namespace {

using testing::BurnEfuses;
using testing::FakeLink;
using testing::ScratchDir;

class KeyBlocksTest : public ::testing::Test {
  protected:
    std::shared_ptr<FakeLink> link = std::make_shared<FakeLink>();
    BurnEfuses efuses{link};

    // Accepts a name or an alias, which must exist in the set, as the lookup result is used
    // without a check.
    EfuseBlockBase& block(const std::string& name) {
        return *efuses.blocks.at(*efuses.get_index_block_by_name(name));
    }
    // Turns the null result for "no free block" into "none", so the tests can compare plain
    // strings.
    std::string next_after(const std::string& current, std::vector<std::string> named = {}) {
        EfuseBlockBase* next = _get_next_key_block(efuses, block(current), named);
        return next == nullptr ? "none" : next->name;
    }
    // Makes key blocks busy: a burned bit in each of `ids` (1..4).
    void busy(std::initializer_list<int> ids) {
        // Ids are one higher than the number in the name: busy({1, 2, 3}) fills BLOCK_KEY0 to
        // BLOCK_KEY2 and leaves BLOCK_KEY3 free.
        for (int id : ids) efuses.burned(id, 0, 1);
    }
};

// Byte i has the value i, so the two halves of a 64-byte key differ: 0 to 31 and 32 to 63.
sign::KeyFile key_data(std::size_t n) {
    sign::KeyFile key{"key.bin", {}};
    for (std::size_t i = 0; i < n; ++i) key.contents.push_back(static_cast<std::uint8_t>(i));
    return key;
}

TEST_F(KeyBlocksTest, FreeKeyBlocks) {
    EXPECT_TRUE(_key_block_is_unused(block("BLOCK_KEY0"), efuses["KEY_PURPOSE_0"]));
    efuses.burned(0, 2, 5 << 4);      // KEY_PURPOSE_1: HMAC
    efuses.burned(3, 7, 0x80000000);  // BLOCK_KEY2 holds data
    efuses.burned(0, 0, 1U << 5);     // BLOCK_KEY3 write-protected
    efuses.burned(0, 0, 1U << 12);    // KEY_PURPOSE_0 write-protected
    // From here each of the four blocks is busy for a different reason: a locked purpose, a
    // purpose already set, data in the block, and a write-protected block.
    EXPECT_FALSE(_key_block_is_unused(block("BLOCK_KEY0"), efuses["KEY_PURPOSE_0"]));
    EXPECT_FALSE(_key_block_is_unused(block("BLOCK_KEY1"), efuses["KEY_PURPOSE_1"]));
    EXPECT_FALSE(_key_block_is_unused(block("BLOCK_KEY2"), efuses["KEY_PURPOSE_2"]));
    EXPECT_FALSE(_key_block_is_unused(block("BLOCK_KEY3"), efuses["KEY_PURPOSE_3"]));

    // A blank chip is needed because every key block of the first one is busy; here read
    // protection is the sole reason for BLOCK_KEY1.
    auto fresh = std::make_shared<FakeLink>();
    BurnEfuses other(fresh);
    other.burned(0, 1, 1U << 1);  // RD_DIS bit 1: BLOCK_KEY1 read-protected
    EXPECT_FALSE(_key_block_is_unused(*other.blocks[2], other["KEY_PURPOSE_1"]));
    // Staged data does not make a block busy.
    other.blocks[3]->write_bits.set(0);
    EXPECT_TRUE(_key_block_is_unused(*other.blocks[3], other["KEY_PURPOSE_2"]));
}

TEST_F(KeyBlocksTest, NextKeyBlockWrapsAroundAndSkipsNamedBlocks) {
    EXPECT_EQ(next_after("BLOCK_KEY2"), "BLOCK_KEY3");
    EXPECT_EQ(next_after("BLOCK_KEY3"), "BLOCK_KEY0");
    // BLOCK5 is the alias of BLOCK_KEY1, so the search passes over it as well as over BLOCK_KEY2.
    EXPECT_EQ(next_after("BLOCK_KEY0", {"BLOCK5", "BLOCK_KEY2"}), "BLOCK_KEY3");
    busy({1, 2, 3});
    // BLOCK_KEY3 itself is free, but the current block is not offered as its own successor.
    EXPECT_EQ(next_after("BLOCK_KEY3"), "none");
    EXPECT_EQ(next_after("BLOCK_KEY0"), "BLOCK_KEY3");
    // BLOCK2 is not a key block, so there is no place from which to start the search.
    EXPECT_THROW(next_after("BLOCK2"), FatalError);
}

TEST_F(KeyBlocksTest, SplitPlacesTheSecondHalfInTheNextFreeBlock) {
    struct Case {
        std::vector<int> busy_blocks;
        std::string named;
        std::string second;
    };
    // In the second row BLOCK_KEY1 and BLOCK_KEY2 are busy and the key is placed in BLOCK_KEY3, so
    // the search goes round to BLOCK_KEY0.
    const std::vector<Case> cases = {
        {{}, "BLOCK_KEY2", "BLOCK_KEY3"},
        {{2, 3}, "BLOCK_KEY3", "BLOCK_KEY0"},  // wraps around
        {{}, "BLOCK6", "BLOCK_KEY3"},          // named by alias
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        auto fresh = std::make_shared<FakeLink>();
        BurnEfuses chip(fresh);
        for (int id : c.busy_blocks) chip.burned(id, 0, 1);
        // The first entry has another purpose and must come through untouched, ahead of the two
        // halves.
        KeyEntries entries{
            {"BLOCK_KEY1", c.named}, {key_data(32), key_data(64)}, {"HMAC_UP", "XTS_AES_256_KEY"}};
        KeyEntries out = _split_multiblock_key(chip, entries, "XTS_AES_256_KEY");
        EXPECT_EQ(out.block_names,
                  (std::vector<std::string>{entries.block_names[0], c.named, c.second}));
        EXPECT_EQ(out.keypurposes,
                  (std::vector<std::string>{"HMAC_UP", "XTS_AES_256_KEY_1", "XTS_AES_256_KEY_2"}));
        Bytes whole = key_data(64).contents;
        // The named block receives bytes 0 to 31 with the purpose ending in _1, and the block that
        // was found receives bytes 32 to 63 with _2.
        EXPECT_EQ(out.datafiles[1].contents, Bytes(whole.begin(), whole.begin() + 32));
        EXPECT_EQ(out.datafiles[2].contents, Bytes(whole.begin() + 32, whole.end()));
    }
}

TEST_F(KeyBlocksTest, SplitRefusals) {
    // Leaves BLOCK_KEY2 as the one free key block. Both entries name it, so neither has room for a
    // second half; the short key still gets the size message, which means that size is checked
    // before room.
    busy({1, 2, 4});
    const KeyEntries no_room{{"BLOCK_KEY2"}, {key_data(64)}, {"XTS_AES_256_KEY"}};
    const KeyEntries short_key{{"BLOCK_KEY2"}, {key_data(32)}, {"XTS_AES_256_KEY"}};
    for (const auto& [entries, message] : std::vector<std::pair<KeyEntries, std::string>>{
             {no_room, "XTS_AES_256_KEY requires two free keyblocks"},
             {short_key, "Incorrect key file size 32, XTS_AES_256_KEY should be 64 bytes"}}) {
        try {
            _adjust_key_data_for_blocks(efuses, entries);
            ADD_FAILURE() << message;
        } catch (const FatalError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

// Private keys made by the openssl command line in a temporary directory.
class EcdsaKeys {
  public:
    sign::KeyFile make(const std::string& curve) {
        const std::string path = (dir_ / (curve + ".pem")).string();
        const std::string command =
            "openssl ecparam -name " + curve + " -genkey -noout -out " + path + " 2>/dev/null";
        // A missing or failing openssl command ends the test with an exception instead of passing
        // an empty key on.
        if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl failed");
        return sign::read_key_file(path);
    }

  private:
    ScratchDir dir_;
};

TEST_F(KeyBlocksTest, EcdsaKeyFilesBecomeRawKeyBytes) {
    EcdsaKeys keys;
    const sign::KeyFile p192 = keys.make("prime192v1");
    const sign::KeyFile p256 = keys.make("prime256v1");
    const sign::KeyFile p384 = keys.make("secp384r1");
    // The keys are random, so the expected bytes are taken from the same files. The test therefore
    // checks padding, splitting and placement, not the extraction of the raw key.
    auto raw = [](const sign::KeyFile& file) {
        return sign::get_ecdsa_signing_key_raw_bytes(sign::load_ecdsa_signing_key(file));
    };

    const KeyEntries out =
        _adjust_key_data_for_blocks(efuses, {{"BLOCK_KEY0", "BLOCK6", "BLOCK_KEY3"},
                                             {p192, p384, p256},
                                             {"ECDSA_KEY_P192", "ECDSA_KEY_P384", "ECDSA_KEY"}});
    // The low half of the P-384 key goes to the one key block no entry names.
    EXPECT_EQ(out.block_names,
              (std::vector<std::string>{"BLOCK_KEY0", "BLOCK6", "BLOCK_KEY1", "BLOCK_KEY3"}));
    EXPECT_EQ(out.keypurposes, (std::vector<std::string>{"ECDSA_KEY_P192", "ECDSA_KEY_P384_H",
                                                         "ECDSA_KEY_P384_L", "ECDSA_KEY"}));
    // A P-192 key has 24 bytes, and 8 zero bytes in front bring it to the 32 of a key block.
    Bytes p192_block(8, 0);
    const Bytes raw192 = raw(p192);
    // Stops here on a wrong length, because the 8 bytes of padding fit a 24-byte key alone.
    ASSERT_EQ(raw192.size(), 24U);
    p192_block.insert(p192_block.end(), raw192.begin(), raw192.end());
    EXPECT_EQ(out.datafiles[0].contents, p192_block);

    const Bytes raw384 = raw(p384);
    // The 48 bytes of a P-384 key are split unevenly: the _H block holds 16 zero bytes and the
    // first 16 key bytes, the _L block the remaining 32.
    Bytes high(16, 0);
    high.insert(high.end(), raw384.begin(), raw384.begin() + 16);
    EXPECT_EQ(out.datafiles[1].contents, high);
    EXPECT_EQ(out.datafiles[2].contents, Bytes(raw384.begin() + 16, raw384.end()));
    // A P-256 key is already 32 bytes long and fills its block without padding.
    EXPECT_EQ(out.datafiles[3].contents, raw(p256));

    try {
        // The purpose decides the expected length: this P-256 key gives 32 bytes where
        // ECDSA_KEY_P384 needs 48.
        _adjust_key_data_for_blocks(efuses, {{"BLOCK_KEY0"}, {p256}, {"ECDSA_KEY_P384"}});
        ADD_FAILURE();
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "NIST384p private key should be 48 bytes long");
    }
}

TEST_F(KeyBlocksTest, AdjustedEntriesAreChecked) {
    // The first row names one block twice; in the second, two blocks and two purposes share a
    // single data file, so the lists cannot be paired up.
    const std::vector<std::pair<KeyEntries, std::string>> cases = {
        {{{"BLOCK_KEY0", "BLOCK_KEY0"}, {key_data(32), key_data(32)}, {"HMAC_UP", "USER"}},
         "Found repeated ['BLOCK_KEY0'] in the name list."},
        {{{"BLOCK_KEY0", "BLOCK_KEY1"}, {key_data(32)}, {"HMAC_UP", "USER"}},
         "The number of blocks (2), datafile (1) and keypurpose (2) should be the same."},
    };
    for (const auto& [entries, message] : cases) {
        try {
            _adjust_key_data_for_blocks(efuses, entries);
            ADD_FAILURE() << message;
        } catch (const FatalError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

}  // namespace
}  // namespace orvex
