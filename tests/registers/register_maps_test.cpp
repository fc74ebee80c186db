#include <gtest/gtest.h>

#include "chips/chip_list.h"
#include "support/every_chip.h"

namespace orvex {
namespace {

using Opt = std::optional<std::uint32_t>;
constexpr Opt NONE = std::nullopt;

TEST(RegisterMaps, BasesAndSizes) {
    const std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>> cases = {
        {"lumet", 0x3FF5A000, 288},  {"pellix", 0x3F41A000, 512}, {"quarn", 0x60007000, 512},
        {"rostik", 0x60008800, 512}, {"sorvin", 0x60008800, 512}, {"tamsk", 0x600B4800, 512},
        {"ulvar", 0x600B0800, 512},  {"vesko", 0x600B4800, 512},  {"wexa", 0xC4008000, 512},
        {"ysolt", 0x600B0800, 512},  {"zerret", 0x600B4000, 512}, {"bramik", 0x600B1800, 512},
        {"cadrel", 0x5012D000, 512}, {"dovrin", 0x20715000, 512},
    };
    for (const auto& [key, base, size] : cases) {
        SCOPED_TRACE(key);
        const auto& r = chip_description(key).regs;
        EXPECT_EQ(r.DR_REG_EFUSE_BASE, base);
        EXPECT_EQ(r.EFUSE_MEM_SIZE, size);
        EXPECT_EQ(r.is_reed_solomon(), key != "lumet");
    }
}

TEST(RegisterMaps, SharedConstants) {
    EXPECT_EQ(EfuseRegistersBase::CODING_SCHEME_NONE, 0);
    EXPECT_EQ(EfuseRegistersBase::CODING_SCHEME_34, 1);
    EXPECT_EQ(EfuseRegistersBase::CODING_SCHEME_REPEAT, 2);
    EXPECT_EQ(EfuseRegistersBase::CODING_SCHEME_NONE_RECOVERY, 3);
    EXPECT_EQ(EfuseRegistersBase::CODING_SCHEME_RS, 4);
    EXPECT_DOUBLE_EQ(EfuseRegistersBase::EFUSE_BURN_TIMEOUT, 0.25);
}

// Offsets from the base, in the order: CLK, CONF, STATUS, CMD, first repeat-error word,
// repeat-error words, RS_ERR0, RS_ERR1, DAC_CONF, RD_TIM_CONF, WR_TIM_CONF0..2, DATE.
struct Offsets {
    std::uint32_t clk, conf, status, cmd, rep0;
    int rep_count;
    std::uint32_t rs0;
    Opt rs1;
    std::uint32_t dac;
    Opt rd_tim, wr0;
    std::uint32_t wr1, wr2;
    Opt date;
};

Opt at(std::uint32_t base, Opt offset) {
    return offset ? Opt(base + *offset) : NONE;
}

TEST(RegisterMaps, ReedSolomonRegisterOffsets) {
    const Offsets common = {0x1C8, 0x1CC, 0x1D0, 0x1D4, 0x17C, 5,     0x1C0,
                            0x1C4, 0x1E8, 0x1EC, NONE,  0x1F0, 0x1F4, 0x1FC};
    const Offsets tamsk = {0x1C8, 0x1CC, 0x1D4, 0x1D8, 0x17C, 5,     0x190,
                           0x194, 0x1EC, 0x1F0, NONE,  0x1F4, 0x1F8, 0x198};
    const std::vector<std::pair<std::string, Offsets>> cases = {
        {"sorvin", common},
        {"ulvar", common},
        {"vesko", common},
        {"ysolt", common},
        {"zerret", common},
        {"cadrel", common},
        {"tamsk", tamsk},
        {"bramik", tamsk},
        {"wexa",
         {0x1C8, 0x1CC, 0x1D0, 0x1D4, 0x17C, 5, 0x190, 0x194, 0x1E8, 0x1EC, NONE, 0x1F0, 0x1F4,
          0x198}},
        {"pellix",
         {0x1C8, 0x1CC, 0x1D0, 0x1D4, 0x17C, 5, 0x194, 0x198, 0x1E8, 0x1EC, 0x1F0, 0x1F4, 0x1F8,
          0x1FC}},
        {"quarn",
         {0x1C8, 0x1CC, 0x1D0, 0x1D4, 0x17C, 5, 0x1C0, 0x1C4, 0x1E8, 0x1EC, NONE, 0x1F4, 0x1F8,
          0x1FC}},
        {"dovrin",
         {0x1C8, 0x1CC, 0x1D4, 0x1D8, 0x168, 8, 0x188, 0x18C, 0x1EC, 0x1F0, NONE, 0x1F4, 0x1F8,
          0x190}},
    };
    for (const auto& [key, o] : cases) {
        SCOPED_TRACE(key);
        const auto& r = chip_description(key).regs;
        const std::uint32_t b = r.DR_REG_EFUSE_BASE;
        EXPECT_EQ(r.EFUSE_PGM_DATA0_REG, Opt(b));
        EXPECT_EQ(r.EFUSE_CHECK_VALUE0_REG, Opt(b + 0x20));
        EXPECT_EQ(r.EFUSE_CLK_REG, b + o.clk);
        EXPECT_EQ(r.EFUSE_CONF_REG, Opt(b + o.conf));
        EXPECT_EQ(r.EFUSE_STATUS_REG, Opt(b + o.status));
        EXPECT_EQ(r.EFUSE_CMD_REG, Opt(b + o.cmd));
        EXPECT_EQ(r.EFUSE_RD_REPEAT_ERR0_REG, Opt(b + o.rep0));
        EXPECT_FALSE(r.EFUSE_RD_REPEAT_ERR_REG);
        EXPECT_EQ(r.EFUSE_RD_REPEAT_ERR_COUNT, o.rep_count);
        EXPECT_EQ(r.repeat_err_reg(o.rep_count - 1), b + o.rep0 + 4 * (o.rep_count - 1));
        EXPECT_EQ(r.EFUSE_RD_RS_ERR0_REG, Opt(b + o.rs0));
        EXPECT_EQ(r.EFUSE_RD_RS_ERR1_REG, at(b, o.rs1));
        EXPECT_FALSE(r.EFUSE_RD_RS_ERR_REG);
        EXPECT_EQ(r.EFUSE_DAC_CONF_REG, b + o.dac);
        EXPECT_EQ(r.EFUSE_RD_TIM_CONF_REG, at(b, o.rd_tim));
        EXPECT_EQ(r.EFUSE_WR_TIM_CONF0_REG, at(b, o.wr0));
        EXPECT_EQ(r.EFUSE_WR_TIM_CONF1_REG, Opt(b + o.wr1));
        EXPECT_EQ(r.EFUSE_WR_TIM_CONF2_REG, Opt(b + o.wr2));
        EXPECT_EQ(r.EFUSE_DATE_REG, at(b, o.date));
        ASSERT_EQ(r.rs_error_registers().size(), 2u);
        EXPECT_EQ(r.rs_error_registers()[0].name, "EFUSE_RD_RS_ERR0_REG");
        EXPECT_EQ(r.rs_error_registers()[1].addr, b + *o.rs1);
    }
}

TEST(RegisterMaps, RostikRegisters) {
    const auto& r = chip_description("rostik").regs;
    const std::uint32_t b = 0x60008800;
    EXPECT_EQ(r.EFUSE_PGM_CHECK_VALUE0_REG, Opt(b + 0x20));
    EXPECT_EQ(r.EFUSE_CLK_REG, b + 0x88);
    EXPECT_EQ(r.EFUSE_CONF_REG, Opt(b + 0x8C));
    EXPECT_EQ(r.EFUSE_STATUS_REG, Opt(b + 0x90));
    EXPECT_EQ(r.EFUSE_CMD_REG, Opt(b + 0x94));
    EXPECT_EQ(r.EFUSE_RD_REPEAT_ERR_REG, Opt(b + 0x80));
    EXPECT_FALSE(r.EFUSE_RD_REPEAT_ERR0_REG);
    EXPECT_EQ(r.EFUSE_RD_REPEAT_ERR_COUNT, 1);
    EXPECT_EQ(r.repeat_err_reg(0), b + 0x80);
    EXPECT_EQ(r.EFUSE_RD_RS_ERR_REG, Opt(b + 0x84));
    EXPECT_FALSE(r.EFUSE_RD_RS_ERR0_REG);
    EXPECT_FALSE(r.EFUSE_RD_RS_ERR1_REG);
    ASSERT_EQ(r.rs_error_registers().size(), 1u);
    EXPECT_EQ(r.rs_error_registers()[0].name, "EFUSE_RD_RS_ERR_REG");
    EXPECT_EQ(r.EFUSE_DAC_CONF_REG, b + 0x108);
    EXPECT_FALSE(r.EFUSE_RD_TIM_CONF_REG);
    EXPECT_EQ(r.EFUSE_WR_TIM_CONF0_REG, Opt(b + 0x110));
    EXPECT_EQ(r.EFUSE_WR_TIM_CONF1_REG, Opt(b + 0x114));
    EXPECT_EQ(r.EFUSE_WR_TIM_CONF2_REG, Opt(b + 0x118));
    EXPECT_FALSE(r.EFUSE_DATE_REG);
    EXPECT_EQ(r.EFUSE_TPGM_INACTIVE_S, Opt(8));
    EXPECT_EQ(r.EFUSE_TPGM_INACTIVE_M, Opt(0xFF00));
}

TEST(RegisterMaps, CommandValuesAndBitFields) {
    for (auto key : every_chip_key()) {
        if (key == "lumet") continue;
        SCOPED_TRACE(std::string(key));
        const auto& r = chip_description(key).regs;
        EXPECT_EQ(r.EFUSE_WRITE_OP_CODE, Opt(0x5A5A));
        EXPECT_EQ(r.EFUSE_READ_OP_CODE, Opt(0x5AA5));
        EXPECT_EQ(r.EFUSE_PGM_CMD, Opt(2));
        EXPECT_EQ(r.EFUSE_READ_CMD, Opt(1));
        EXPECT_EQ(r.EFUSE_PGM_CMD_MASK, Opt(3));
        EXPECT_EQ(r.EFUSE_DAC_CLK_DIV_S, Opt(0));
        EXPECT_EQ(r.EFUSE_DAC_CLK_DIV_M, Opt(0xFF));
        EXPECT_EQ(r.EFUSE_PWR_ON_NUM_S, Opt(8));
        EXPECT_EQ(r.EFUSE_PWR_ON_NUM_M, Opt(0xFFFF00));
        EXPECT_EQ(r.EFUSE_PWR_OFF_NUM_S, Opt(0));
        EXPECT_EQ(r.EFUSE_PWR_OFF_NUM_M, Opt(0xFFFF));
        if (key == "pellix") {
            EXPECT_FALSE(r.EFUSE_DAC_NUM_M);
        } else {
            EXPECT_EQ(r.EFUSE_DAC_NUM_S, Opt(9));
            EXPECT_EQ(r.EFUSE_DAC_NUM_M, Opt(0x1FE00));
        }
        const bool has_tpgm_inactive = key == "pellix" || key == "rostik";
        EXPECT_EQ(r.EFUSE_TPGM_INACTIVE_M.has_value(), has_tpgm_inactive);
        EXPECT_EQ(r.EFUSE_TPGM_M.has_value(), key == "pellix");
        EXPECT_EQ(r.EFUSE_PROGRAMMING_TIMING_PARAMETERS.empty(), key != "pellix");
        EXPECT_FALSE(r.EFUSE_REG_CMD);
        EXPECT_TRUE(r.EFUSE_CLK_SETTINGS.empty());
    }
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
        EXPECT_EQ(s, Opt(shift));
        EXPECT_EQ(m, Opt(mask));
    }
    const auto& prog = r.EFUSE_PROGRAMMING_TIMING_PARAMETERS;
    const auto& vddq = r.VDDQ_TIMING_PARAMETERS;
    const auto& read = r.EFUSE_READING_PARAMETERS;
    ASSERT_EQ(prog.size(), 3u);
    ASSERT_EQ(vddq.size(), 3u);
    ASSERT_EQ(read.size(), 3u);
    const auto p40 = prog.at(40);
    EXPECT_EQ(std::tie(p40.TSUP_A, p40.TPGM, p40.THP_A, p40.TPGM_INACTIVE),
              std::make_tuple(1u, 400u, 1u, 2u));
    const auto p80 = prog.at(80);
    EXPECT_EQ(std::tie(p80.TSUP_A, p80.TPGM, p80.THP_A, p80.TPGM_INACTIVE),
              std::make_tuple(2u, 800u, 2u, 4u));
    const auto p20 = prog.at(20);
    EXPECT_EQ(std::tie(p20.TSUP_A, p20.TPGM, p20.THP_A, p20.TPGM_INACTIVE),
              std::make_tuple(1u, 200u, 1u, 1u));
    for (const auto& [mhz, div, on, off] : std::vector<std::tuple<int, int, int, int>>{
             {80, 160, 41472, 256}, {40, 80, 20736, 128}, {20, 40, 10368, 64}}) {
        const auto v = vddq.at(mhz);
        EXPECT_EQ(std::tie(v.DAC_CLK_DIV, v.PWR_ON_NUM, v.PWR_OFF_NUM),
                  std::make_tuple(std::uint32_t(div), std::uint32_t(on), std::uint32_t(off)));
    }
    for (const auto& [mhz, tsur, trd, thr] :
         std::vector<std::tuple<int, int, int, int>>{{80, 2, 4, 2}, {40, 1, 2, 1}, {20, 1, 1, 1}}) {
        const auto v = read.at(mhz);
        EXPECT_EQ(std::tie(v.TSUR_A, v.TRD, v.THR_A),
                  std::make_tuple(std::uint32_t(tsur), std::uint32_t(trd), std::uint32_t(thr)));
    }
}

TEST(RegisterMaps, LumetClassicController) {
    const auto& r = chip_description("lumet").regs;
    const std::uint32_t b = 0x3FF5A000;
    EXPECT_EQ(r.EFUSE_BLK0_RDATA3_REG, Opt(b + 0x00C));
    EXPECT_EQ(r.EFUSE_RD_CHIP_VER_REV1, Opt(0x8000));
    EXPECT_EQ(r.EFUSE_BLK0_RDATA5_REG, Opt(b + 0x014));
    EXPECT_EQ(r.EFUSE_RD_CHIP_VER_REV2, Opt(0x100000));
    EXPECT_EQ(r.EFUSE_CLK_REG, b + 0x0F8);
    EXPECT_EQ(r.EFUSE_CLK_SEL0_MASK, Opt(0x00FF));
    EXPECT_EQ(r.EFUSE_CLK_SEL1_MASK, Opt(0xFF00));
    EXPECT_EQ(r.EFUSE_REG_CONF, Opt(b + 0x0FC));
    EXPECT_EQ(r.EFUSE_CONF_WRITE, Opt(0x5A5A));
    EXPECT_EQ(r.EFUSE_CONF_READ, Opt(0x5AA5));
    EXPECT_EQ(r.EFUSE_REG_CMD, Opt(b + 0x104));
    EXPECT_EQ(r.EFUSE_CMD_WRITE, Opt(2));
    EXPECT_EQ(r.EFUSE_CMD_READ, Opt(1));
    EXPECT_EQ(r.EFUSE_CMD_OP_MASK, Opt(3));
    EXPECT_EQ(r.EFUSE_DAC_CONF_REG, b + 0x118);
    EXPECT_EQ(r.EFUSE_DAC_CLK_DIV_MASK, Opt(0xFF));
    EXPECT_EQ(r.EFUSE_REG_DEC_STATUS, Opt(b + 0x11C));
    EXPECT_EQ(r.EFUSE_REG_DEC_STATUS_MASK, Opt(0xFFF));
    EXPECT_EQ(r.EFUSE_CODING_SCHEME_WORD, 6);
    EXPECT_EQ(r.EFUSE_CODING_SCHEME_MASK, Opt(3));
    EXPECT_EQ(r.DR_REG_SYSCON_BASE, Opt(0x3FF66000));
    EXPECT_EQ(r.APB_CTL_DATE_ADDR, Opt(0x3FF6607C));
    EXPECT_EQ(r.APB_CTL_DATE_S, 31);
    EXPECT_EQ(r.APB_CTL_DATE_V, Opt(1));
    ASSERT_EQ(r.EFUSE_CLK_SETTINGS.size(), 3u);
    for (const auto& [mhz, sel0, sel1, div] : std::vector<std::tuple<int, int, int, int>>{
             {26, 250, 255, 52}, {40, 160, 255, 80}, {80, 80, 128, 100}}) {
        const auto c = r.EFUSE_CLK_SETTINGS.at(mhz);
        EXPECT_EQ(std::tie(c.sel0, c.sel1, c.dac_clk_div),
                  std::make_tuple(std::uint32_t(sel0), std::uint32_t(sel1), std::uint32_t(div)));
    }
    EXPECT_FALSE(r.EFUSE_CMD_REG);
    EXPECT_FALSE(r.EFUSE_PGM_DATA0_REG);
    EXPECT_TRUE(r.BLOCK_ERRORS.empty());
    EXPECT_TRUE(r.rs_error_registers().empty());
}

// (register name, mask, shift, fail bit); a row without fields is written with mask 0.
struct ErrRow {
    const char* reg;
    std::uint32_t mask;
    int shift, fail;
};

std::uint32_t named(const EfuseDefineRegisters& r, const std::string& name) {
    if (name == "REP0") return r.repeat_err_reg(0);
    if (name == "RS_ERR") return *r.EFUSE_RD_RS_ERR_REG;
    if (name == "RS_ERR0") return *r.EFUSE_RD_RS_ERR0_REG;
    return *r.EFUSE_RD_RS_ERR1_REG;
}

void expect_block_errors(const std::string& key, const std::vector<ErrRow>& rows) {
    SCOPED_TRACE(key);
    const auto& r = chip_description(key).regs;
    ASSERT_EQ(r.BLOCK_ERRORS.size(), rows.size());
    ASSERT_EQ(r.BLOCK_ERRORS.size(), chip_description(key).blocks.BLOCKS.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& got = r.BLOCK_ERRORS[i];
        EXPECT_EQ(got.reg, named(r, rows[i].reg));
        if (rows[i].mask == 0) {
            EXPECT_FALSE(got.err_num_mask || got.err_num_shift || got.fail_bit);
        } else {
            EXPECT_EQ(got.err_num_mask, Opt(rows[i].mask));
            EXPECT_EQ(got.err_num_shift, rows[i].shift);
            EXPECT_EQ(got.fail_bit, rows[i].fail);
        }
    }
}

TEST(RegisterMaps, BlockErrorTables) {
    const std::vector<ErrRow> eleven = {
        {"REP0", 0, 0, 0},      {"RS_ERR0", 7, 0, 3},   {"RS_ERR0", 7, 4, 7},
        {"RS_ERR0", 7, 8, 11},  {"RS_ERR0", 7, 12, 15}, {"RS_ERR0", 7, 16, 19},
        {"RS_ERR0", 7, 20, 23}, {"RS_ERR0", 7, 24, 27}, {"RS_ERR0", 7, 28, 31},
        {"RS_ERR1", 7, 0, 3},   {"RS_ERR1", 7, 4, 7},
    };
    for (const char* key : {"pellix", "quarn", "tamsk", "ulvar", "vesko", "wexa", "ysolt", "zerret",
                            "bramik", "cadrel"})
        expect_block_errors(key, eleven);

    std::vector<ErrRow> dovrin(eleven.begin(), eleven.begin() + 9);
    dovrin.push_back({"RS_ERR1", 7, 4, 7});
    expect_block_errors("dovrin", dovrin);

    expect_block_errors(
        "rostik",
        {{"REP0", 0, 0, 0}, {"RS_ERR", 7, 0, 3}, {"RS_ERR", 7, 4, 7}, {"RS_ERR", 7, 8, 11}});
}

TEST(RegisterMaps, SorvinSplitErrorTables) {
    const auto& r = chip_description("sorvin").regs;
    EXPECT_TRUE(r.BLOCK_ERRORS.empty());
    const std::uint32_t err0 = *r.EFUSE_RD_RS_ERR0_REG, err1 = *r.EFUSE_RD_RS_ERR1_REG;
    const std::vector<BlockFailBitRow> fail = {
        {r.repeat_err_reg(0), std::nullopt},
        {err0, 7},
        {err0, 11},
        {err0, 15},
        {err0, 19},
        {err0, 23},
        {err0, 27},
        {err0, 31},
        {err1, 3},
        {err1, 7},
        {err1, std::nullopt},
    };
    ASSERT_EQ(r.BLOCK_FAIL_BIT.size(), fail.size());
    for (std::size_t i = 0; i < fail.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.BLOCK_FAIL_BIT[i].reg, fail[i].reg);
        EXPECT_EQ(r.BLOCK_FAIL_BIT[i].fail_bit, fail[i].fail_bit);
    }
    ASSERT_EQ(r.BLOCK_NUM_ERRORS.size(), 11u);
    EXPECT_EQ(r.BLOCK_NUM_ERRORS[0].reg, r.repeat_err_reg(0));
    EXPECT_FALSE(r.BLOCK_NUM_ERRORS[0].err_num_mask || r.BLOCK_NUM_ERRORS[0].err_num_shift);
    for (int b = 1; b <= 10; ++b) {
        SCOPED_TRACE(b);
        const auto& row = r.BLOCK_NUM_ERRORS[static_cast<std::size_t>(b)];
        EXPECT_EQ(row.reg, b <= 8 ? err0 : err1);
        EXPECT_EQ(row.err_num_mask, Opt(7));
        EXPECT_EQ(row.err_num_shift, b <= 8 ? 4 * (b - 1) : 4 * (b - 9));
    }
}

}  // namespace
}  // namespace orvex
