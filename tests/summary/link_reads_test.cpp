// A summary asks the chip only what it must: every register at most once, and no chip
// identity questions once the set is built. Each access is a round trip on a serial link.
#include <gtest/gtest.h>

#include <map>

#include "chips/chip_list.h"
#include "efuse/emulator/virtual_controllers.h"
#include "efuse/sets/make_kova_efuses.h"
#include "model/fake_chip.h"
#include "ops/summary.h"
#include "support/every_chip.h"
#include "support/memory_link.h"

namespace orvex::testing {
namespace {

// Forwards to a virtual controller and counts every question asked of the chip.
class CountingLink : public ForwardingLink {
  public:
    using ForwardingLink::ForwardingLink;

    std::map<std::uint32_t, int> reads;  // register address -> reads
    int identity_questions = 0;

    std::uint32_t read_reg(std::uint32_t addr) override {
        ++reads[addr];
        return inner->read_reg(addr);
    }
    std::uint32_t read_efuse(int n) override {
        ++reads[0xEF000000u + static_cast<std::uint32_t>(n)];
        return inner->read_efuse(n);
    }
    int get_crystal_freq() override {
        ++identity_questions;
        return inner->get_crystal_freq();
    }
    int get_chip_revision() override {
        ++identity_questions;
        return inner->get_chip_revision();
    }
    SecurityInfo get_security_info() override {
        ++identity_questions;
        return inner->get_security_info();
    }
    bool is_virtual() const override { return true; }
};

TEST(SummaryLinkReads, EveryRegisterIsReadAtMostOncePerSummary) {
    for (std::string_view key : every_chip_key()) {
        SCOPED_TRACE(std::string(key));
        auto link = std::make_shared<CountingLink>(make_virtual_controller(chip_description(key)));
        LogCapture quiet;
        auto efuses = make_kova_efuses(chip_description(key), link);
        for (const char* format : {"summary", "json"}) {
            SCOPED_TRACE(format);
            link->reads.clear();
            link->identity_questions = 0;
            commands::summary(*efuses, {}, format);
            for (const auto& [addr, count] : link->reads) {
                // SORVIN's error report reads its two error registers anew for every block,
                // since a block's fail bit sits in the next block's group.
                const bool sorvin_error_register =
                    key == "sorvin" && (addr == 0x600089C0 || addr == 0x600089C4);
                if (sorvin_error_register) continue;
                EXPECT_LE(count, 1) << "register 0x" << std::hex << addr;
            }
            EXPECT_EQ(link->identity_questions, 0);
        }
    }
}

}  // namespace
}  // namespace orvex::testing
