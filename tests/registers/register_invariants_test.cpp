// What every chip's register map must satisfy, checked over the chip list rather than against
// a second copy of the tables: registers inside their controller, no two on one address, blocks
// clear of each other and of the controller's registers, masks that are one run of bits.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "chips/chip_list.h"
#include "chips/lumet/description.h"
#include "chips/lumet/registers.h"
#include "support/every_chip.h"

namespace orvex {
namespace {

using Opt = std::optional<std::uint32_t>;

// A run of 32-bit words starting at byte address addr; it covers the bytes from addr up to, but
// not including, addr + 4 * words.
struct Span {
    std::string name;
    std::uint32_t addr;
    std::uint32_t words;
};

// The registers of the classic controller, which keeps them in a type of its own; nullptr for the
// Reed-Solomon chips.
const lumet::ClassicRegisters* classic_of(const ChipDescription& chip) {
    // Compares the addresses of the two descriptions, not their contents, so chip must be the very
    // object that lumet::description() returns; a copy of it would give nullptr.
    return &chip == &lumet::description() ? &lumet::classic_registers() : nullptr;
}

// Every register of the controller, with the words each one covers.
std::vector<Span> controller_registers(const ChipDescription& chip) {
    const EfuseDefineRegisters& r = chip.regs;
    std::vector<Span> out = {{"EFUSE_CLK_REG", r.EFUSE_CLK_REG, 1},
                             {"EFUSE_DAC_CONF_REG", r.EFUSE_DAC_CONF_REG, 1}};
    // Leaves out a register the chip does not have, so an absent address never enters the checks
    // as a span at 0.
    auto add = [&out](const char* name, Opt addr, std::uint32_t words = 1) {
        if (addr) out.push_back({name, *addr, words});
    };
    // The width matters to the overlap check: 8 words cover 32 bytes, so another register at this
    // address + 0x1C would be reported, while one at + 0x20 would not.
    add("EFUSE_PGM_DATA0_REG", r.EFUSE_PGM_DATA0_REG, 8);
    add("EFUSE_CHECK_VALUE0_REG", r.EFUSE_CHECK_VALUE0_REG, 3);
    // One chip names its check words twice; the second name is the same place.
    if (r.EFUSE_PGM_CHECK_VALUE0_REG != r.EFUSE_CHECK_VALUE0_REG) {
        // Listed only when the two addresses differ, since the same three words entered twice
        // would count as an overlap.
        add("EFUSE_PGM_CHECK_VALUE0_REG", r.EFUSE_PGM_CHECK_VALUE0_REG, 3);
    }
    add("EFUSE_CONF_REG", r.EFUSE_CONF_REG);
    add("EFUSE_STATUS_REG", r.EFUSE_STATUS_REG);
    add("EFUSE_CMD_REG", r.EFUSE_CMD_REG);
    add("EFUSE_RD_REPEAT_ERR_REG", r.EFUSE_RD_REPEAT_ERR_REG);
    // The width comes from the chip's own count; a count of 0 beside a present address is caught
    // later by the check that words is above 0.
    add("EFUSE_RD_REPEAT_ERR0_REG", r.EFUSE_RD_REPEAT_ERR0_REG,
        static_cast<std::uint32_t>(r.EFUSE_RD_REPEAT_ERR_COUNT));
    add("EFUSE_RD_RS_ERR_REG", r.EFUSE_RD_RS_ERR_REG);
    add("EFUSE_RD_RS_ERR0_REG", r.EFUSE_RD_RS_ERR0_REG);
    add("EFUSE_RD_RS_ERR1_REG", r.EFUSE_RD_RS_ERR1_REG);
    add("EFUSE_RD_TIM_CONF_REG", r.EFUSE_RD_TIM_CONF_REG);
    add("EFUSE_WR_TIM_CONF0_REG", r.EFUSE_WR_TIM_CONF0_REG);
    add("EFUSE_WR_TIM_CONF1_REG", r.EFUSE_WR_TIM_CONF1_REG);
    add("EFUSE_WR_TIM_CONF2_REG", r.EFUSE_WR_TIM_CONF2_REG);
    add("EFUSE_DATE_REG", r.EFUSE_DATE_REG);
    if (const lumet::ClassicRegisters* c = classic_of(chip)) {
        add("EFUSE_REG_CONF", c->EFUSE_REG_CONF);
        add("EFUSE_REG_CMD", c->EFUSE_REG_CMD);
        add("EFUSE_REG_DEC_STATUS", c->EFUSE_REG_DEC_STATUS);
    }
    return out;
}

// The words each block is read from, and where it is programmed where that is its own.
std::vector<Span> block_areas(const ChipDescription& chip) {
    std::vector<Span> out;
    for (const BlockDefinition& row : chip.blocks.BLOCKS) {
        // len is taken as a number of words, not bytes, as Span expects.
        out.push_back({row.name + " read", row.rd_addr, static_cast<std::uint32_t>(row.len)});
    }
    return out;
}

// The whole span must fit, and it may end exactly at the end of the range. With base 0x1000 and
// 0x200 bytes, one word at 0x11FC ends at 0x1200 and passes; two words there do not.
bool inside(const Span& s, std::uint32_t base, std::uint32_t bytes) {
    return s.addr >= base && s.addr + 4 * s.words <= base + bytes;
}

// Both ends are half-open, so neighbours may touch: 8 words at 0x100 end at 0x120, which clears a
// span at 0x120 but overlaps one at 0x11C.
bool overlap(const Span& a, const Span& b) {
    return a.addr < b.addr + 4 * b.words && b.addr < a.addr + 4 * a.words;
}

// One run of set bits.
bool contiguous(std::uint32_t mask) {
    // Has to come first, because __builtin_ctz is undefined for 0.
    if (mask == 0) return false;
    // With the low zeros shifted out, a single run has the form 2^n - 1, and adding 1 clears all
    // of it: 0xFF00 gives 0xFF, and 0xFF & 0x100 is 0. A gap leaves bits behind: 0xF0F & 0xF10 is
    // 0xF00. A full 32-bit mask wraps to 0 and passes.
    const std::uint32_t run = mask >> __builtin_ctz(mask);
    return (run & (run + 1)) == 0;
}

TEST(RegisterInvariants, RegistersAndBlocksLieInsideTheControllerAndApart) {
    for (std::string_view key : every_chip_key()) {
        SCOPED_TRACE(std::string(key));
        const ChipDescription& chip = chip_description(key);
        const EfuseDefineRegisters& r = chip.regs;
        // With a size of 0 no span could lie inside, so the test stops here instead of reporting
        // every register.
        ASSERT_GT(r.EFUSE_MEM_SIZE, 0u);
        // Ties the two ways of telling the families apart: a chip has classic registers exactly
        // when it is not Reed-Solomon.
        EXPECT_EQ(r.is_reed_solomon(), classic_of(chip) == nullptr);

        // Registers and blocks share one list, so the pair loop below compares register with
        // register, block with block and one with the other.
        std::vector<Span> all = controller_registers(chip);
        for (const Span& block : block_areas(chip)) all.push_back(block);
        for (std::size_t i = 0; i < all.size(); ++i) {
            SCOPED_TRACE(all[i].name);
            EXPECT_EQ(all[i].addr % 4, 0u);
            // An empty span can slip through overlap, for instance when it starts at the same
            // address as the other one.
            EXPECT_GT(all[i].words, 0u);
            EXPECT_TRUE(inside(all[i], r.DR_REG_EFUSE_BASE, r.EFUSE_MEM_SIZE));
            // overlap gives the same answer either way round, so starting at i + 1 tests each pair
            // once and never a span against itself.
            for (std::size_t j = i + 1; j < all.size(); ++j) {
                EXPECT_FALSE(overlap(all[i], all[j])) << "overlaps " << all[j].name;
            }
        }
        // The chip's date register lives outside the eFuse controller.
        if (r.APB_CTL_DATE_ADDR) {
            EXPECT_FALSE(
                inside({"date", *r.APB_CTL_DATE_ADDR, 1}, r.DR_REG_EFUSE_BASE, r.EFUSE_MEM_SIZE));
        }
    }
}

TEST(RegisterInvariants, MasksAreOneRunOfBitsAtTheirShift) {
    for (std::string_view key : every_chip_key()) {
        SCOPED_TRACE(std::string(key));
        const ChipDescription& chip = chip_description(key);
        const EfuseDefineRegisters& r = chip.regs;
        // These masks are already in place within the register, so the lowest set bit of a mask
        // must equal its shift: 0xFF00 goes with 8.
        const std::vector<std::tuple<const char*, Opt, Opt>> fields = {
            {"DAC_CLK_DIV", r.EFUSE_DAC_CLK_DIV_S, r.EFUSE_DAC_CLK_DIV_M},
            {"DAC_NUM", r.EFUSE_DAC_NUM_S, r.EFUSE_DAC_NUM_M},
            {"PWR_ON_NUM", r.EFUSE_PWR_ON_NUM_S, r.EFUSE_PWR_ON_NUM_M},
            {"PWR_OFF_NUM", r.EFUSE_PWR_OFF_NUM_S, r.EFUSE_PWR_OFF_NUM_M},
            {"TPGM_INACTIVE", r.EFUSE_TPGM_INACTIVE_S, r.EFUSE_TPGM_INACTIVE_M},
            {"TPGM", r.EFUSE_TPGM_S, r.EFUSE_TPGM_M},
            {"THP_A", r.EFUSE_THP_A_S, r.EFUSE_THP_A_M},
            {"TSUP_A", r.EFUSE_TSUP_A_S, r.EFUSE_TSUP_A_M},
            {"TSUR_A", r.EFUSE_TSUR_A_S, r.EFUSE_TSUR_A_M},
            {"TRD", r.EFUSE_TRD_S, r.EFUSE_TRD_M},
            {"THR_A", r.EFUSE_THR_A_S, r.EFUSE_THR_A_M},
        };
        for (const auto& [name, shift, mask] : fields) {
            SCOPED_TRACE(name);
            // Shift and mask are present together or absent together; the test stops otherwise,
            // because the shift is read below after only the mask has been looked at.
            ASSERT_EQ(shift.has_value(), mask.has_value());
            if (!mask) continue;
            EXPECT_TRUE(contiguous(*mask));
            EXPECT_EQ(static_cast<std::uint32_t>(__builtin_ctz(*mask)), *shift);
        }
        std::vector<Opt> masks = {r.EFUSE_PGM_CMD_MASK};
        // A command is one of the bits its mask covers.
        std::vector<std::pair<Opt, Opt>> commands = {{r.EFUSE_PGM_CMD, r.EFUSE_PGM_CMD_MASK},
                                                     {r.EFUSE_READ_CMD, r.EFUSE_PGM_CMD_MASK}};
        if (const lumet::ClassicRegisters* c = classic_of(chip)) {
            masks.insert(masks.end(), {c->EFUSE_CLK_SEL0_MASK, c->EFUSE_CLK_SEL1_MASK,
                                       c->EFUSE_CMD_OP_MASK, c->EFUSE_DAC_CLK_DIV_MASK,
                                       c->EFUSE_REG_DEC_STATUS_MASK, c->EFUSE_CODING_SCHEME_MASK});
            commands.push_back({c->EFUSE_CMD_WRITE, c->EFUSE_CMD_OP_MASK});
            commands.push_back({c->EFUSE_CMD_READ, c->EFUSE_CMD_OP_MASK});
        }
        for (const Opt& mask : masks) {
            if (mask) {
                EXPECT_TRUE(contiguous(*mask)) << std::hex << *mask;
            }
        }
        for (const auto& [cmd, mask] : commands) {
            if (!cmd) continue;
            ASSERT_TRUE(mask);
            // No bit of the command may fall outside its mask: under 0x3 a command 0x2 passes and
            // 0x4 fails. A command of 0 would pass this too, hence the next check.
            EXPECT_EQ(*cmd & ~*mask, 0u);
            EXPECT_NE(*cmd, 0u);
        }
    }
}

TEST(RegisterInvariants, EveryBlockHasOneErrorReportInTheErrorRegisters) {
    for (std::string_view key : every_chip_key()) {
        SCOPED_TRACE(std::string(key));
        const ChipDescription& chip = chip_description(key);
        const EfuseDefineRegisters& r = chip.regs;
        if (!r.is_reed_solomon()) {
            // The classic controller has neither table, and nothing further down applies to it.
            EXPECT_TRUE(r.BLOCK_ERRORS.empty() && r.BLOCK_FAIL_BIT.empty());
            continue;
        }
        std::vector<std::uint32_t> error_regs;
        for (const NamedRegister& named : r.rs_error_registers()) error_regs.push_back(named.addr);
        auto is_error_reg = [&](std::uint32_t addr) {
            return std::find(error_regs.begin(), error_regs.end(), addr) != error_regs.end();
        };
        const std::size_t blocks = chip.blocks.BLOCKS.size();
        // A chip describes its errors in one of two forms: a single table with fail bit and count
        // together, or two tables that may name different registers for them.
        const bool split = !r.BLOCK_FAIL_BIT.empty();
        // The tables are indexed by block number below, so a short one must end the test before it
        // is read past its end.
        ASSERT_EQ(split ? r.BLOCK_FAIL_BIT.size() : r.BLOCK_ERRORS.size(), blocks);
        if (split) {
            ASSERT_EQ(r.BLOCK_NUM_ERRORS.size(), blocks);
        }

        // BLOCK0 reports through its repeat-error words, every other block through the
        // Reed-Solomon error registers (its fail bit and its error count may sit in different
        // ones); no two blocks share a bit.
        std::map<std::uint32_t, std::uint32_t> bits_taken;
        // Claims bits of a register for one block. A register seen for the first time starts at 0
        // in the map, so its first claim cannot clash.
        auto take = [&](std::uint32_t reg, std::uint32_t bits) {
            EXPECT_TRUE(is_error_reg(reg));
            EXPECT_EQ(bits_taken[reg] & bits, 0u);
            bits_taken[reg] |= bits;
        };
        for (std::size_t id = 0; id < blocks; ++id) {
            SCOPED_TRACE(id);
            // Both table forms are copied into these variables so that the checks after them need
            // only one version.
            std::uint32_t fail_reg = 0, count_reg = 0, count_mask = 0;
            std::optional<int> fail_bit, shift;
            if (split) {
                fail_reg = r.BLOCK_FAIL_BIT[id].reg;
                fail_bit = r.BLOCK_FAIL_BIT[id].fail_bit;
                count_reg = r.BLOCK_NUM_ERRORS[id].reg;
                // A missing mask becomes 0, which BLOCK0 must have and which contiguous refuses
                // for the other blocks.
                count_mask = r.BLOCK_NUM_ERRORS[id].err_num_mask.value_or(0);
                shift = r.BLOCK_NUM_ERRORS[id].err_num_shift;
            } else {
                fail_reg = count_reg = r.BLOCK_ERRORS[id].reg;
                fail_bit = r.BLOCK_ERRORS[id].fail_bit;
                count_mask = r.BLOCK_ERRORS[id].err_num_mask.value_or(0);
                shift = r.BLOCK_ERRORS[id].err_num_shift;
            }
            if (id == 0) {
                EXPECT_EQ(fail_reg, r.repeat_err_reg(0));
                EXPECT_EQ(count_reg, r.repeat_err_reg(0));
                EXPECT_FALSE(fail_bit || count_mask != 0);
                continue;
            }
            ASSERT_TRUE(shift);
            EXPECT_TRUE(contiguous(count_mask));
            // Unlike the timing masks above, this one is stored unshifted: mask 0x7 with shift 4
            // claims bits 0x70.
            take(count_reg, count_mask << *shift);
            // The fail bit may be absent. When it shares a register with the count, this second
            // claim also proves that it lies outside the block's own count field.
            if (fail_bit) {
                // Shifting a 32-bit value by 32 or more is undefined, so the bit number is checked
                // before use.
                ASSERT_LT(*fail_bit, 32);
                take(fail_reg, 1u << *fail_bit);
            }
        }
    }
}

}  // namespace
}  // namespace orvex
