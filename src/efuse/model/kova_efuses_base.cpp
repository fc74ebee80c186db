#include "efuse/model/kova_efuses_base.h"

#include <iostream>
#include <mutex>

#include "core/fatal_error.h"
#include "core/log.h"
#include "core/run_state.h"
#include "efuse/deferred_interrupts.h"
#include "efuse/definitions/efuse_define_fields.h"
#include "efuse/model/bound_identity.h"
#include "efuse/model/burn_account.h"
#include "efuse/model/burn_progress.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_controller.h"
#include "efuse/model/efuse_field_base.h"

namespace orvex {
namespace {

// Null means standard input. Only the pointer is kept, so the stream must outlive its use by
// confirm().
std::istream* g_confirm_input = nullptr;

ChipDetector& chip_detector() {
    static ChipDetector detector;
    return detector;
}
// A station's ports set the detector (the same one) as their runs begin, and use it meanwhile.
std::mutex g_chip_detector_mutex;

}  // namespace

KovaEfusesBase::KovaEfusesBase(const ChipDescription& chip_, KovaPtr kova_, bool skip_connect_,
                               bool debug_, bool do_not_confirm_)
    : chip(chip_),
      kova(std::move(kova_)),
      skip_connect(skip_connect_),
      debug(debug_),
      do_not_confirm(do_not_confirm_) {}

KovaEfusesBase::~KovaEfusesBase() = default;

// ---- Lookup ---------------------------------------------------------------------------------

EfuseFieldBase* KovaEfusesBase::find_field(const std::string& name) const {
    // The first match in list order wins, with alternative names counting as much as the main
    // name.
    for (const auto& field : efuses) {
        if (field->has_name(name)) return field.get();
    }
    return nullptr;
}

EfuseFieldBase& KovaEfusesBase::lookup(const std::string& name) {
    if (EfuseFieldBase* field = find_field(name)) return *field;
    throw EfuseNotFound(name, Fields ? Fields->source : std::string());
}

// ---- Chip link ------------------------------------------------------------------------------

std::uint32_t KovaEfusesBase::read_reg(std::uint32_t addr) {
    return kova->read_reg(addr);
}

void KovaEfusesBase::write_reg(std::uint32_t addr, std::uint32_t value, std::uint32_t mask,
                               int delay_us, int delay_after_us) {
    kova->write_reg(addr, value, mask, delay_us, delay_after_us);
}

void KovaEfusesBase::update_reg(std::uint32_t addr, std::uint32_t mask, std::uint32_t new_value) {
    kova->update_reg(addr, mask, new_value);
}

std::uint32_t KovaEfusesBase::read_efuse(int n) {
    return kova->read_efuse(n);
}

int KovaEfusesBase::get_crystal_freq() {
    return kova->get_crystal_freq();
}

void KovaEfusesBase::set_chip_detector(ChipDetector detector) {
    std::lock_guard lock(g_chip_detector_mutex);
    chip_detector() = std::move(detector);
}

void KovaEfusesBase::reload_after_program() {
    try {
        controller().efuse_read();
    } catch (const ReadCommandFailed& failure) {
        failure.rethrow_cause();
    }
}

KovaPtr KovaEfusesBase::reconnect_chip(const KovaPtr& link, const std::string& outcome) {
    log::status("Re-connecting...");
    std::string port = link->port_name();
    int baud = link->baudrate();
    std::string mode = link->_get_pid() == USB_JTAG_SERIAL_PID ? "usb-reset" : "default-reset";
    log::status("Port: " + port + ", Baudrate: " + std::to_string(baud) +
                ", Connect mode: " + mode);
    link->close_port();
    ChipDetector detector;
    {
        std::lock_guard lock(g_chip_detector_mutex);
        detector = chip_detector();
    }
    if (!detector) throw FatalError("Cannot re-connect: no chip detection is available");
    KovaPtr found = detector(port, baud, mode);
    if (identity_) {
        try {
            identity_->check(*found, outcome);
        } catch (const FatalError&) {
            found->close_port();
            throw;
        }
    }
    return found;
}

void KovaEfusesBase::bind_identity() {
    identity_ = std::make_unique<BoundIdentity>(*this);
}

void KovaEfusesBase::recheck_identity() {
    const std::string outcome = "Nothing was burned.";
    try {
        identity_->check(*kova, outcome);
        return;
    } catch (const OtherBoardAnswered&) {
        throw;
    } catch (const FatalError& error) {
        if (kova->is_virtual()) throw;
        log::error(std::string("The board does not answer before the burn: ") + error.what());
    }
    kova = reconnect_chip(kova, outcome);
}

// ---- Blocks and fields ----------------------------------------------------------------------

std::optional<int> KovaEfusesBase::get_index_block_by_name(const std::string& name) const {
    for (const auto& block : blocks) {
        if (block->name == name) return block->id;
        for (const auto& alias : block->alias) {
            if (alias == name) return block->id;
        }
    }
    return std::nullopt;
}

void KovaEfusesBase::read_blocks() {
    prefetch_blocks();
    for (auto& block : blocks) block->read();
}

void KovaEfusesBase::prefetch_blocks() {
    std::vector<RegisterRange> ranges;
    for (const auto& block : blocks) {
        // Ranges count 32-bit registers: a 32-byte block is 8. The length depends on the coding
        // scheme, which must therefore be known before the blocks are read.
        ranges.push_back({block->rd_addr, static_cast<std::uint32_t>(block->get_block_len() / 4)});
    }
    kova->prefetch_regs(ranges);
}

void KovaEfusesBase::update_efuses() {
    // Runs in list order, so a calculated field that uses other fields' read_bits sees new values
    // only from those listed before it.
    for (auto& field : efuses) field->update(blocks.at(field->block)->read_bits);
}

std::pair<int, bool> KovaEfusesBase::get_block_errors(int block_id) const {
    const auto& block = blocks.at(block_id);
    return {block->num_errors, block->fail};
}

// ---- The burn cycle -------------------------------------------------------------------------

void KovaEfusesBase::read_coding_scheme() {
    coding_scheme = controller().read_coding_scheme();
}

void KovaEfusesBase::narrate(std::string_view text, std::string_view end) const {
    if (quiet_staging_ == 0) log::print_text(text, end);
}

bool KovaEfusesBase::burn_all(bool check_batch_mode) {
    if (check_batch_mode && in_batch_mode()) {
        log::print_text("");
        log::print_text("Batch mode is enabled, the burn will be done at the end of the command.");
        return false;
    }
    log::print_text("");
    log::print_text("Check all blocks for burn...");
    log::print_text("idx, BLOCK_NAME,          Conclusion");
    bool have_data_to_burn = false;
    for (auto& block : blocks) {
        block->check_wr_data();
        if (block->write_bits.any()) have_data_to_burn = true;
    }
    if (!have_data_to_burn) {
        log::print_text("Nothing to burn, see messages above.");
        return true;
    }
    confirm("", do_not_confirm, dry_run);
    if (identity_) {
        // After a confirmation the board may have been swapped while the operator answered.
        if (recheck_identity_before_burn || !do_not_confirm) recheck_identity();
        identity_->allow_pending_bits();
    }

    BurnAccount account(*this);
    other_board_.clear();
    const bool burned_before = run_state::burn_began();
    int interrupt = 0;
    {
        // Once confirmed, the burn runs to its end: an interrupt now would leave some blocks
        // burned and others not. It is taken after the read back and answered with the outcome.
        DeferredInterrupts deferred;
        try {
            burn_blocks(account);
        } catch (const FatalError& error) {
            if (!account.any_handed()) throw;
            const bool other_board = dynamic_cast<const OtherBoardAnswered*>(&error) != nullptr;
            const bool unchanged = account_for_failed_burn(account, !other_board);
            DeferredInterrupts::take_pending();  // the run ends with the failure anyway
            if (!unchanged) {
                // Another board found on the read back is what the caller must hear first.
                throw BurnFailed(other_board_.empty() ? std::string(error.what())
                                                      : other_board_ + "\n" + error.what());
            }
            if (!burned_before) run_state::note_chip_unchanged();
            throw;
        }
        burn_progress::Step reading_back;
        reading_back.reading_back = true;
        burn_progress::report(reading_back);
        log::print_text("Reading updated eFuses...");
        read_coding_scheme();
        read_blocks();
        update_efuses();
        if (identity_) bind_identity();  // with what the burn added to it
        interrupt = DeferredInterrupts::take_pending();
    }
    if (interrupt != 0) report_interrupted_burn(account);
    return true;
}

void KovaEfusesBase::burn_block(EfuseBlockBase& block, const Postponed& postponed) {
    // The state before the burn is kept so that old errors are not blamed on it: 2 errors before
    // and 2 after pass, while 3 after is a failure.
    bool old_fail = block.fail;
    int old_num_errors = block.num_errors;
    block.burn();
    bool new_fail = block.fail && !old_fail;
    bool new_errors = block.num_errors != 0 && block.num_errors > old_num_errors;
    if (!new_fail && !new_errors) return;
    // These bits were already taken out of the block's pending data, so the user gets a command
    // that stages them again. Names with no bits set are left out.
    if (!postponed.empty()) {
        std::string command;
        for (const auto& [name, bits] : postponed) {
            if (bits.none()) continue;
            command += (command.empty() ? "" : " ") + name + " " + bits.text();
        }
        log::print_text("The postponed eFuses were not burned due to an error.");
        log::print_text("\t1. Try to fix a coding error by this cmd:");
        log::print_text("\t   'orvex check-error --recovery'");
        log::print_text("\t2. Then run the cmd to burn all postponed eFuses:");
        log::print_text("\t   'orvex burn-efuse " + command + "'");
    }
    // Leaves the loop in burn_all(), so the blocks still waiting and the final re-read are
    // skipped.
    throw FatalError("Error(s) were detected in eFuses");
}

// Each name is passed to lookup(), which throws for an unknown field, so the list has to match the
// chip's fields.
std::vector<std::string> KovaEfusesBase::postponed_block0_fields() const {
    return {"WR_DIS",
            "RD_DIS",
            "ENABLE_SECURITY_DOWNLOAD",
            "DIS_DOWNLOAD_MODE",
            "SPI_BOOT_CRYPT_CNT",
            "SECURE_BOOT_EN"};
}

KovaEfusesBase::Postponed KovaEfusesBase::postpone_efuses_from_block0_to_burn(
    const EfuseBlockBase& block) {
    Postponed postponed;
    if (block.id != 0) return postponed;
    bool any_set = false;
    for (const auto& name : postponed_block0_fields()) {
        // Copies the pending bits, which the reset() further down clears in the block; the order
        // cannot be swapped. Zero values are kept in the list too.
        BitString bits = lookup(name).get_bitstring(false);
        any_set = any_set || bits.any();
        postponed.emplace_back(name, std::move(bits));
    }
    if (any_set) {
        if (debug) {
            log::print_text("These BLOCK0 eFuses will be burned later at the very end:");
            std::string line = "{";
            for (std::size_t i = 0; i < postponed.size(); ++i) {
                line += (i == 0 ? "'" : ", '") + postponed[i].first +
                        "': " + postponed[i].second.text();
            }
            log::print_text(line + "}");
        }
        // Keeps these fields out of BLOCK0's first burn while its other pending bits stay.
        for (const auto& entry : postponed) lookup(entry.first).reset();
    }
    return postponed;
}

void KovaEfusesBase::recover_postponed_efuses_from_block0_to_burn(const Postponed& postponed) {
    bool any_set = false;
    for (const auto& entry : postponed) any_set = any_set || entry.second.any();
    if (!any_set) return;
    log::print_text("Burn postponed eFuses from BLOCK0.");
    // Goes through save() again, so the burn rules are applied a second time and may still throw.
    for (const auto& [name, bits] : postponed) lookup(name).save(bits);
}

void KovaEfusesBase::set_confirm_input(std::istream* in) {
    g_confirm_input = in;
}

void KovaEfusesBase::confirm(const std::string& action, bool do_not_confirm, bool dry_run) {
    bool ends_with_newline = !action.empty() && action.back() == '\n';
    log::print_text(action + (ends_with_newline ? "" : ". ") +
                    "\nThis is an irreversible operation!");
    if (dry_run) end_dry_run();
    if (do_not_confirm) return;
    // An interrupt from the question on burns nothing (exit_code::not_confirmed).
    run_state::set_at_prompt(true);
    log::print_text("Type 'BURN' (all capitals) to continue.");
    log::flush();  // the question must be out before the wait for its answer
    std::istream& in = g_confirm_input != nullptr ? *g_confirm_input : std::cin;
    std::string answer;
    // End of input is a refusal: nothing may be burned without the word.
    bool got_line = static_cast<bool>(std::getline(in, answer));
    run_state::set_at_prompt(false);
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    if (!got_line || answer != "BURN") {
        log::print_text("Aborting.");
        throw BurnAborted();
    }
}

void KovaEfusesBase::end_dry_run() {
    log::print_text("Dry run (--dry-run): stopped before burning; nothing was burned.");
    throw DryRunEnded();
}

void KovaEfusesBase::print_error_msg(const std::string& text) {
    if (force_write_always == true) {
        narrate(text + " Skipped because '--force-write-always' option.");
        return;
    }
    std::string message = text;
    if (force_write_always == false) message += "(use '--force-write-always' option to ignore it)";
    throw FatalError(message);
}

// ---- Versions -------------------------------------------------------------------------------

int KovaEfusesBase::version_field(const std::string& name) {
    try {
        EfuseValue value = lookup(name).get();
        return static_cast<int>(value_integer(value).to_int64());
    } catch (const EfuseNotFound&) {
        // A chip without the field reports 0, which callers cannot tell from a field that holds 0.
        // Other errors pass through.
        return 0;
    }
}

int KovaEfusesBase::get_major_chip_version() {
    return version_field("WAFER_VERSION_MAJOR");
}
int KovaEfusesBase::get_minor_chip_version() {
    return version_field("WAFER_VERSION_MINOR");
}
int KovaEfusesBase::get_chip_version() {
    // Major 1 and minor 2 give 102. The result is unambiguous only while the minor number stays
    // below 100.
    return 100 * get_major_chip_version() + get_minor_chip_version();
}
int KovaEfusesBase::get_major_block_version() {
    return version_field("BLK_VERSION_MAJOR");
}
int KovaEfusesBase::get_minor_block_version() {
    return version_field("BLK_VERSION_MINOR");
}
int KovaEfusesBase::get_block_version() {
    // Same packing as the chip version: major 0 and minor 3 give 3.
    return 100 * get_major_block_version() + get_minor_block_version();
}
int KovaEfusesBase::get_pkg_version() {
    return version_field("PKG_VERSION");
}

}  // namespace orvex
