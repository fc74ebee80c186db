// The parts of the burn cycle that program the blocks and account for a burn that an interrupt
// or a failure met.
#include <cctype>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/model/bound_identity.h"
#include "efuse/model/burn_account.h"
#include "efuse/model/burn_progress.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/model/open_keys.h"

namespace orvex {

// Programs the blocks and marks the account on the way, so that an exception at any point leaves
// it telling how far the burn came. With bits pending in blocks 0, 4 and 5 the observer hears 1 of
// 3 for block 5 and 3 of 3 for BLOCK0.
void KovaEfusesBase::burn_blocks(BurnAccount& account) {
    std::size_t count = 0, index = 0;
    for (const auto& block : blocks) count += block->write_bits.any() ? 1 : 0;
    // From the highest block down; BLOCK0 last, its protection fields in a burn of their own.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        EfuseBlockBase& block = **it;
        if (block.write_bits.any()) burn_progress::report({block.name, ++index, count});
        Postponed postponed;
        if (postpone) postponed = postpone_efuses_from_block0_to_burn(block);
        // The mark is set before burn_block runs, so a failure inside it still counts the block as
        // handed over. After postponing, BLOCK0 may have nothing left for this first burn, and
        // then it is not marked yet.
        if (block.write_bits.any()) account.handed(block.id);
        burn_block(block, postponed);
        if (!postponed.empty()) {
            // The postponed bits become pending again only after the first burn has returned, so
            // they are programmed last.
            recover_postponed_efuses_from_block0_to_burn(postponed);
            if (block.write_bits.any()) account.handed(block.id);
            burn_block(block, postponed);
        }
        // BLOCK0 is left out because EfuseBlockBase::burn only prints a mismatch there, while for
        // other blocks it throws.
        if (block.id != 0) account.read_back_as_asked(block.id);
    }
}

namespace {

// The connection part of a command line for this chip, when the command line gave none.
std::string default_prefix(const KovaEfusesBase& set) {
    std::string chip;
    for (const char c : set.kova->CHIP_NAME()) {
        // The cast keeps a negative char out of isalnum, which is undefined for it. A name "AB-12"
        // becomes "ab12".
        if (std::isalnum(static_cast<unsigned char>(c))) chip += static_cast<char>(std::tolower(c));
    }
    const std::string port = set.kova->port_name();
    return "orvex --chip " + shell_quoted(chip) +
           (port.empty() ? std::string(" --virt") : " --port " + shell_quoted(port));
}

}  // namespace

// Does not read the chip itself: the set must already hold a fresh read. Both outcomes leave by
// throwing BurnInterrupted, with an exit code that tells a completed burn from a partial one.
void KovaEfusesBase::report_interrupted_burn(const BurnAccount& account) {
    const auto reports = account.blocks(*this, true);
    if (BurnAccount::complete(reports)) {
        log::error("The interrupt came during the burn; the burn was completed and read back.");
        throw BurnInterrupted(exit_code::done);
    }
    log::error(
        "The interrupt came during the burn, which ran to its end, but the chip does not hold "
        "everything asked. Read back:\n" +
        BurnAccount::lines(reports) + open_key_text(account, reports, true));
    throw BurnInterrupted(exit_code::partly_burned);
}

std::string KovaEfusesBase::open_key_text(const BurnAccount& account,
                                          const std::vector<BurnAccount::BlockReport>& reports,
                                          bool read_back) const {
    return account.open_key_text(
        *this, reports, read_back,
        finish_command_prefix.empty() ? default_prefix(*this) : finish_command_prefix);
}

bool KovaEfusesBase::read_back_after_failure() {
    try {
        if (kova->is_virtual()) {
            kova->connect("default-reset");
        } else {
            kova = reconnect_chip(kova);
        }
        // The order matters: the coding scheme decides the block lengths, the blocks are read at
        // those lengths, and the fields are then updated from the blocks.
        read_coding_scheme();
        read_blocks();
        update_efuses();
        return true;
    } catch (const FatalError& error) {
        log::error(std::string("The chip cannot be read back: ") + error.what());
        // Another board's answer is also remembered in other_board_, apart from the general
        // failure that false reports.
        if (dynamic_cast<const OtherBoardAnswered*>(&error) != nullptr) other_board_ = error.what();
        return false;
    }
}

bool KovaEfusesBase::account_for_failed_burn(const BurnAccount& account, bool may_read_back) {
    log::error(may_read_back ? "The burn failed after it had begun; reading the chip back..."
                             : "The burn failed after it had begun; another board answered, so "
                               "the chip is not read back.");
    // The short circuit keeps the chip from being contacted when reading back is not allowed.
    const bool read_back = may_read_back && read_back_after_failure();
    const auto reports = account.blocks(*this, read_back);
    failed_burn_account_ = reports;
    // Starts false without a read back, so true is returned only when the chip was read and no
    // block shows a change. Marks alone never prove that nothing was burned.
    bool unchanged = read_back;
    for (const auto& report : reports) {
        if (report.state != BurnAccount::State::not_burned) unchanged = false;
    }
    if (unchanged) {
        log::error("Nothing was burned: the chip reads back as it was before the burn.");
        return true;
    }
    log::error(std::string(read_back ? "What the chip holds now, read back after the failure:\n"
                                     : "What was sent to the chip, which could not be read "
                                       "back to verify it:\n") +
               BurnAccount::lines(reports) + open_key_text(account, reports, read_back));
    return false;
}

}  // namespace orvex
