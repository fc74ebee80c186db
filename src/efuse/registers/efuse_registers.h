#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvex {

// Constants shared by every chip's register map.
struct EfuseRegistersBase {
    static constexpr int CODING_SCHEME_NONE = 0;
    static constexpr int CODING_SCHEME_34 = 1;
    static constexpr int CODING_SCHEME_REPEAT = 2;
    static constexpr int CODING_SCHEME_NONE_RECOVERY = 3;
    static constexpr int CODING_SCHEME_RS = 4;
    static constexpr double EFUSE_BURN_TIMEOUT = 0.25;  // seconds
};

// Where the controller reports one block's Reed-Solomon decoding result. BLOCK0's row names the
// first repeat-error register and has no count or fail bit.
struct BlockErrorRow {
    std::uint32_t reg = 0;
    std::optional<std::uint32_t> err_num_mask{};
    std::optional<int> err_num_shift{};
    std::optional<int> fail_bit{};
};

// For a controller that reports the fail bit and the error count of a block in separate places.
struct BlockFailBitRow {
    std::uint32_t reg = 0;
    std::optional<int> fail_bit{};
};
struct BlockNumErrorsRow {
    std::uint32_t reg = 0;
    std::optional<std::uint32_t> err_num_mask{};
    std::optional<int> err_num_shift{};
};

// Programming timing for one crystal frequency, on a controller that sets it from tables.
struct ProgrammingTiming {
    std::uint32_t TSUP_A, TPGM, THP_A, TPGM_INACTIVE;
};
struct VddqTiming {
    std::uint32_t DAC_CLK_DIV, PWR_ON_NUM, PWR_OFF_NUM;
};
struct ReadingTiming {
    std::uint32_t TSUR_A, TRD, THR_A;
};
// The classic controller's clock settings for one crystal frequency.
struct ClkSettings {
    std::uint32_t sel0, sel1, dac_clk_div;
};

// A register with the name shown for it in status reports.
struct NamedRegister {
    std::string name;
    std::uint32_t addr;
};

// One chip's eFuse controller as the shared layers see it: absolute register addresses, command
// values, bit fields and tables of the Reed-Solomon controllers. One constant instance per chip; a
// register or field the chip lacks is std::nullopt, a table it lacks is empty. The classic chip
// keeps the registers of its own controller in its own type. All shifts are `_S`, all masks `_M`
// (mask = width at the shift).
struct EfuseDefineRegisters : EfuseRegistersBase {
    std::uint32_t DR_REG_EFUSE_BASE = 0;
    std::uint32_t EFUSE_MEM_SIZE = 0;  // bytes of controller register space

    // Registers every controller has.
    std::uint32_t EFUSE_CLK_REG = 0;
    std::uint32_t EFUSE_DAC_CONF_REG = 0;

    // ---- Reed-Solomon controllers (every chip but the classic one) ----
    std::optional<std::uint32_t> EFUSE_PGM_DATA0_REG;         // eight program data words from here
    std::optional<std::uint32_t> EFUSE_CHECK_VALUE0_REG;      // three check words from here
    std::optional<std::uint32_t> EFUSE_PGM_CHECK_VALUE0_REG;  // one chip's name for the same
    std::optional<std::uint32_t> EFUSE_CONF_REG;
    std::optional<std::uint32_t> EFUSE_STATUS_REG;
    std::optional<std::uint32_t> EFUSE_CMD_REG;
    // Repeat-error words of BLOCK0: one chip has one (EFUSE_RD_REPEAT_ERR_REG), the others
    // EFUSE_RD_REPEAT_ERR_COUNT consecutive words from EFUSE_RD_REPEAT_ERR0_REG.
    std::optional<std::uint32_t> EFUSE_RD_REPEAT_ERR_REG;
    std::optional<std::uint32_t> EFUSE_RD_REPEAT_ERR0_REG;
    int EFUSE_RD_REPEAT_ERR_COUNT = 0;
    std::optional<std::uint32_t> EFUSE_RD_RS_ERR_REG;  // the chip with one repeat-error word
    std::optional<std::uint32_t> EFUSE_RD_RS_ERR0_REG;
    std::optional<std::uint32_t> EFUSE_RD_RS_ERR1_REG;
    std::optional<std::uint32_t> EFUSE_RD_TIM_CONF_REG;
    std::optional<std::uint32_t> EFUSE_WR_TIM_CONF0_REG;
    std::optional<std::uint32_t> EFUSE_WR_TIM_CONF1_REG;
    std::optional<std::uint32_t> EFUSE_WR_TIM_CONF2_REG;
    std::optional<std::uint32_t> EFUSE_DATE_REG;

    std::optional<std::uint32_t> EFUSE_WRITE_OP_CODE;
    std::optional<std::uint32_t> EFUSE_READ_OP_CODE;
    std::optional<std::uint32_t> EFUSE_PGM_CMD;
    std::optional<std::uint32_t> EFUSE_READ_CMD;
    std::optional<std::uint32_t> EFUSE_PGM_CMD_MASK;

    std::optional<std::uint32_t> EFUSE_DAC_CLK_DIV_S, EFUSE_DAC_CLK_DIV_M;  // EFUSE_DAC_CONF_REG
    std::optional<std::uint32_t> EFUSE_DAC_NUM_S, EFUSE_DAC_NUM_M;          // EFUSE_DAC_CONF_REG
    std::optional<std::uint32_t> EFUSE_PWR_ON_NUM_S, EFUSE_PWR_ON_NUM_M;  // EFUSE_WR_TIM_CONF1_REG
    std::optional<std::uint32_t> EFUSE_PWR_OFF_NUM_S,
        EFUSE_PWR_OFF_NUM_M;  // EFUSE_WR_TIM_CONF2_REG
    std::optional<std::uint32_t> EFUSE_TPGM_INACTIVE_S,
        EFUSE_TPGM_INACTIVE_M;                                    // EFUSE_WR_TIM_CONF0_REG
    std::optional<std::uint32_t> EFUSE_TPGM_S, EFUSE_TPGM_M;      // EFUSE_WR_TIM_CONF0_REG
    std::optional<std::uint32_t> EFUSE_THP_A_S, EFUSE_THP_A_M;    // EFUSE_WR_TIM_CONF0_REG
    std::optional<std::uint32_t> EFUSE_TSUP_A_S, EFUSE_TSUP_A_M;  // EFUSE_WR_TIM_CONF1_REG
    std::optional<std::uint32_t> EFUSE_TSUR_A_S, EFUSE_TSUR_A_M;  // EFUSE_RD_TIM_CONF_REG
    std::optional<std::uint32_t> EFUSE_TRD_S, EFUSE_TRD_M;        // EFUSE_RD_TIM_CONF_REG
    std::optional<std::uint32_t> EFUSE_THR_A_S, EFUSE_THR_A_M;    // EFUSE_RD_TIM_CONF_REG

    // Timing tables by crystal frequency in MHz (only on a chip whose timing comes from tables).
    std::map<int, ProgrammingTiming> EFUSE_PROGRAMMING_TIMING_PARAMETERS;
    std::map<int, VddqTiming> VDDQ_TIMING_PARAMETERS;
    std::map<int, ReadingTiming> EFUSE_READING_PARAMETERS;

    // Error report per block number: BLOCK_ERRORS on the Reed-Solomon chips; one chip has
    // BLOCK_FAIL_BIT and BLOCK_NUM_ERRORS instead.
    std::vector<BlockErrorRow> BLOCK_ERRORS;
    std::vector<BlockFailBitRow> BLOCK_FAIL_BIT;
    std::vector<BlockNumErrorsRow> BLOCK_NUM_ERRORS;

    // ---- Outside the eFuse controller ----
    // A chip-date register of the system registers whose bit completes the chip revision (one
    // chip has it; a version field reads it).
    std::optional<std::uint32_t> DR_REG_SYSCON_BASE;
    std::optional<std::uint32_t> APB_CTL_DATE_ADDR;
    std::optional<int> APB_CTL_DATE_S;
    std::optional<std::uint32_t> APB_CTL_DATE_V;

    // True for the Reed-Solomon controllers.
    bool is_reed_solomon() const { return EFUSE_CMD_REG.has_value(); }
    // Address of BLOCK0's repeat-error word `i` (0-based).
    std::uint32_t repeat_err_reg(int i) const;
    // The Reed-Solomon error registers with the names status reports show.
    std::vector<NamedRegister> rs_error_registers() const;
};

}  // namespace orvex
