/*
 * Compares register definitions with literal expected values: the constants shared through the
 * base class, then the timing fields and timing tables of one chip. The field checks cover where
 * each value sits in its register, and the table checks cover the values themselves, looked up by
 * a frequency in MHz. Each test stands alone and only reads the chip description.
 */
#include <gtest/gtest.h>

#include "chips/chip_list.h"
#include "support/every_chip.h"

namespace orvex {
namespace {

using Opt = std::optional<std::uint32_t>;

TEST(RegisterMaps, SharedConstants) {
    EXPECT_EQ(EfuseRegistersBase::CODING_SCHEME_NONE, 0);
    EXPECT_EQ(EfuseRegistersBase::CODING_SCHEME_34, 1);
    EXPECT_EQ(EfuseRegistersBase::CODING_SCHEME_REPEAT, 2);
    EXPECT_EQ(EfuseRegistersBase::CODING_SCHEME_NONE_RECOVERY, 3);
    EXPECT_EQ(EfuseRegistersBase::CODING_SCHEME_RS, 4);
    EXPECT_DOUBLE_EQ(EfuseRegistersBase::EFUSE_BURN_TIMEOUT, 0.25);
}

TEST(RegisterMaps, PellixTimingFieldsAndTables) {
    const auto& r = chip_description("pellix").regs;
    const std::vector<std::tuple<Opt, Opt, std::uint32_t, std::uint32_t>> fields = {
        {r.EFUSE_TPGM_INACTIVE_S, r.EFUSE_TPGM_INACTIVE_M, 8, 0xFF00},
        {r.EFUSE_TPGM_S, r.EFUSE_TPGM_M, 16, 0xFFFF0000},
        {r.EFUSE_THP_A_S, r.EFUSE_THP_A_M, 0, 0xFF},
        {r.EFUSE_TSUP_A_S, r.EFUSE_TSUP_A_M, 0, 0xFF},
        {r.EFUSE_TSUR_A_S, r.EFUSE_TSUR_A_M, 16, 0xFF0000},
        {r.EFUSE_TRD_S, r.EFUSE_TRD_M, 8, 0xFF00},
        {r.EFUSE_THR_A_S, r.EFUSE_THR_A_M, 0, 0xFF},
    };
    for (const auto& [s, m, shift, mask] : fields) {
        // Comparing with a filled optional also fails when the field is absent, so a shift of 0 is
        // not confused with a missing one.
        EXPECT_EQ(s, Opt(shift));
        EXPECT_EQ(m, Opt(mask));
    }
    const auto& prog = r.EFUSE_PROGRAMMING_TIMING_PARAMETERS;
    const auto& vddq = r.VDDQ_TIMING_PARAMETERS;
    const auto& read = r.EFUSE_READING_PARAMETERS;
    // Three entries here and a successful at() for 20, 40 and 80 below together prove that the
    // tables hold exactly these keys; at() throws on a missing one.
    ASSERT_EQ(prog.size(), 3u);
    ASSERT_EQ(vddq.size(), 3u);
    ASSERT_EQ(read.size(), 3u);
    const auto p40 = prog.at(40);
    // TPGM is ten times the frequency in every row: 200, 400 and 800 for 20, 40 and 80.
    EXPECT_EQ(std::tie(p40.TSUP_A, p40.TPGM, p40.THP_A, p40.TPGM_INACTIVE),
              std::make_tuple(1u, 400u, 1u, 2u));
    const auto p80 = prog.at(80);
    EXPECT_EQ(std::tie(p80.TSUP_A, p80.TPGM, p80.THP_A, p80.TPGM_INACTIVE),
              std::make_tuple(2u, 800u, 2u, 4u));
    const auto p20 = prog.at(20);
    EXPECT_EQ(std::tie(p20.TSUP_A, p20.TPGM, p20.THP_A, p20.TPGM_INACTIVE),
              std::make_tuple(1u, 200u, 1u, 1u));
    // Every value halves with the frequency, for example 41472, 20736 and 10368 for PWR_ON_NUM.
    for (const auto& [mhz, div, on, off] : std::vector<std::tuple<int, int, int, int>>{
             {80, 160, 41472, 256}, {40, 80, 20736, 128}, {20, 40, 10368, 64}}) {
        const auto v = vddq.at(mhz);
        EXPECT_EQ(std::tie(v.DAC_CLK_DIV, v.PWR_ON_NUM, v.PWR_OFF_NUM),
                  std::make_tuple(std::uint32_t(div), std::uint32_t(on), std::uint32_t(off)));
    }
    // TRD halves down to 1, while TSUR_A and THR_A are already 1 at 40 and stay there at 20.
    for (const auto& [mhz, tsur, trd, thr] :
         std::vector<std::tuple<int, int, int, int>>{{80, 2, 4, 2}, {40, 1, 2, 1}, {20, 1, 1, 1}}) {
        const auto v = read.at(mhz);
        EXPECT_EQ(std::tie(v.TSUR_A, v.TRD, v.THR_A),
                  std::make_tuple(std::uint32_t(tsur), std::uint32_t(trd), std::uint32_t(thr)));
    }
}

}  // namespace
}  // namespace orvex
