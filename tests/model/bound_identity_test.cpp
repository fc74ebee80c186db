// An eFuse set burns only the board it was read from: a chip that shows another factory MAC just
// before the burn, or when it is connected again, is stopped before anything more is written.
#include "efuse/model/bound_identity.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fake_chip.h"

namespace orvex {
namespace {

using testing::ConfirmInput;
using testing::FakeLink;
using testing::LogCapture;
using testing::TestEfuses;

// The test chip with a factory MAC in BLOCK0 words 3 and 4.
constexpr std::uint32_t kMacWord = 0x1000 + 4 * 3;

std::vector<Field> records_with_mac() {
    std::vector<Field> records = testing::test_field_records();
    std::erase_if(records, [](const Field& f) { return f.name == "WIDE_VALUE"; });
    records.push_back(testing::record("MAC", 0, 3, 0, 48, "bytes:6"));
    return records;
}

std::shared_ptr<FakeLink> board_with_mac(std::uint32_t low, std::uint32_t high) {
    auto link = std::make_shared<FakeLink>();
    link->mem[kMacWord] = low;
    link->mem[kMacWord + 4] = high;
    return link;
}

class BoundBoard : public ::testing::Test {
  protected:
    void SetUp() override { connect(board_with_mac(0x44332211, 0x6655)); }
    void TearDown() override { KovaEfusesBase::set_chip_detector({}); }

    // The set as the connection makes it: blocks read, bound to the board.
    void connect(std::shared_ptr<FakeLink> board) {
        link = std::move(board);
        efuses = std::make_unique<TestEfuses>(link, 4, BlockCoding::ReedSolomon,
                                              testing::test_block_rows(), records_with_mac());
        efuses->read_blocks();
        efuses->update_efuses();
        efuses->bind_identity();
    }

    std::shared_ptr<FakeLink> link;
    std::unique_ptr<TestEfuses> efuses;
};

TEST_F(BoundBoard, AnotherBoardBehindTheLinkBeforeTheBurnIsRefusedWithNothingWritten) {
    struct Case {
        const char* name;
        bool confirmation_asked;
        bool recheck_asked;
    };
    for (const Case c :
         {Case{"after a confirmation", true, false}, Case{"asked by the caller", false, true}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        efuses->do_not_confirm = !c.confirmation_asked;
        efuses->recheck_identity_before_burn = c.recheck_asked;
        efuses->lookup("FLASH_TWEAK").save(BigInt(1));
        link->mem[kMacWord] = 0x44332299;  // the board was swapped meanwhile
        ConfirmInput input("BURN\n");
        LogCapture log;
        try {
            efuses->burn_all();
            ADD_FAILURE() << "burned another board";
        } catch (const OtherBoardAnswered& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Another board answered on /dev/ttyFAKE0: this run was bound to the board "
                      "with factory MAC 66:55:44:33:22:11, and the board answering now has "
                      "factory MAC 66:55:44:33:22:99. Nothing was burned.");
        }
        EXPECT_TRUE(efuses->burned_blocks.empty());
        EXPECT_TRUE(link->writes().empty());
    }
}

TEST_F(BoundBoard, TheSameBoardBurnsAndABurnMayGiveTheBoardItsMac) {
    connect(board_with_mac(0, 0));  // a blank board
    efuses->do_not_confirm = false;
    efuses->lookup("MAC").save(Bytes{1, 2, 3, 4, 5, 6});
    {
        ConfirmInput input("BURN\n");
        LogCapture log;
        EXPECT_TRUE(efuses->burn_all());
    }
    EXPECT_EQ(efuses->burned_blocks, std::vector<int>{0});
    // Bound now to the MAC it was given: found again with it, it is taken back.
    KovaEfusesBase::set_chip_detector(
        [&](const std::string&, int, const std::string&) { return KovaPtr(link); });
    LogCapture log;
    EXPECT_EQ(efuses->reconnect_chip(link), link);
}

TEST_F(BoundBoard, AReconnectThatFindsAnotherBoardStopsAndClosesItsPort) {
    auto other = board_with_mac(0x44332211, 0x6656);
    KovaEfusesBase::set_chip_detector([&](const std::string& port, int, const std::string&) {
        EXPECT_EQ(port, "/dev/ttyFAKE0");
        return KovaPtr(other);
    });
    LogCapture log;
    EXPECT_THROW(efuses->reconnect_chip(link), OtherBoardAnswered);
    EXPECT_TRUE(other->port_closed);
    EXPECT_TRUE(other->writes().empty());
    // A chip of another family is another board whatever its eFuses hold.
    other = board_with_mac(0x44332211, 0x6655);
    other->chip_name = "OTHERCHIP";
    EXPECT_THROW(efuses->reconnect_chip(link), OtherBoardAnswered);
    // The same board is taken back.
    other = board_with_mac(0x44332211, 0x6655);
    EXPECT_EQ(efuses->reconnect_chip(link), other);
}

}  // namespace
}  // namespace orvex
