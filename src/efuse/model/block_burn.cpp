#include "efuse/model/block_burn.h"

#include <string>

#include "core/log.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_controller.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/model/text_format.h"

namespace orvex {
namespace {

constexpr int kBurnAttempts = 3;
constexpr int kReadsPerAttempt = 5;

// A flag as the burn messages write it.
const char* true_or_false(bool b) {
    return b ? "True" : "False";
}

void write_program_registers(KovaEfusesBase& set, const EfuseBlockBase& block,
                             const std::vector<std::uint32_t>& words) {
    if (set.debug) log::print_text("Write data to BLOCK" + std::to_string(block.id));
    std::uint32_t addr = block.wr_addr;
    for (auto word : words) {
        if (set.debug) {
            log::print_text("Addr " + text::right(text::hex(addr), 10) +
                            ", data=" + text::right(block.masked_word(text::hex(word)), 10));
        }
        set.write_reg(addr, word);
        addr += 4;
    }
}

// The reload and silent report after a program; true when the block shows an error.
bool reload_shows_error(KovaEfusesBase& set, const EfuseBlockBase& block) {
    set.reload_after_program();
    set.controller().get_coding_scheme_warnings(true);
    return block.fail || block.num_errors != 0;
}

std::vector<RegisterRange> every_block(const KovaEfusesBase& set) {
    std::vector<RegisterRange> ranges;
    for (const auto& block : set.blocks) {
        ranges.push_back({block->rd_addr, static_cast<std::uint32_t>(block->get_block_len() / 4)});
    }
    return ranges;
}

}  // namespace

void burn_block_words(KovaEfusesBase& set, EfuseBlockBase& block,
                      const std::vector<std::uint32_t>& words) {
    EfuseController& controller = set.controller();
    for (int attempt = 0; attempt < kBurnAttempts; ++attempt) {
        controller.efuse_controller_setup();
        write_program_registers(set, block, words);
        controller.program(block.id);
        controller.clear_program_buffer();
        // The program's own reload; its report is not judged (the rounds below are). After
        // the last the block is read back, and the whole memory after the last block.
        controller.expect_read_rounds(block.id, 1 + kReadsPerAttempt, every_block(set));
        set.reload_after_program();
        controller.get_coding_scheme_warnings(true);
        bool error = false;
        for (int i = 0; i < kReadsPerAttempt && !error; ++i) {
            error = reload_shows_error(set, block);
        }
        if (error) {
            log::print_text("Error in BLOCK" + std::to_string(block.id) + ", re-burn it again (#" +
                            std::to_string(attempt) +
                            ") to fix. fail_bit=" + true_or_false(block.fail) +
                            ", num_errors=" + std::to_string(block.num_errors));
            continue;
        }
        block.read(false);
        if (block.read_bits.contains(block.write_bits)) return;
        log::print_text("");
        if (attempt < kBurnAttempts - 1) {
            log::print_text("Repeat burning BLOCK" + std::to_string(block.id) + " (#" +
                            std::to_string(attempt + 2) + ") because not all bits were set");
        } else {
            log::print_text("After " + std::to_string(attempt + 1) +
                            " attempts, the required data was not set to BLOCK" +
                            std::to_string(block.id));
        }
    }
}

}  // namespace orvex
