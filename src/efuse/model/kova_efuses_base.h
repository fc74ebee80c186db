#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "efuse/bit_string.h"
#include "efuse/model/burn_account.h"
#include "link/chip_link.h"

namespace orvex {

class BoundIdentity;
class EfuseBlockBase;
class EfuseFieldBase;
class EfuseBlocksBase;
class EfuseController;
class EfuseDefineFields;
struct EfuseDefineRegisters;
struct ChipDescription;

// Thrown by the lookup by name when no field has that name. Callers that tolerate a missing
// field catch it; elsewhere its message names the field and the definition file that lacks it.
class EfuseNotFound : public std::exception {
  public:
    EfuseNotFound(const std::string& name, const std::string& source)
        : name(name),
          message_("The eFuse field '" + name + "' is not defined" +
                   (source.empty() ? std::string() : " in " + source)) {}
    const char* what() const noexcept override { return message_.c_str(); }

    std::string name;

  private:
    std::string message_;
};

// Thrown after the user declined the burn ("Aborting." is already logged). Nothing was burned;
// the process entry ends the run with exit status 1 (exit_code::not_confirmed), library callers
// may catch it.
class BurnAborted : public std::exception {
  public:
    const char* what() const noexcept override { return "Aborting."; }
};

// Thrown at the confirmation of a dry run, after every check and listing, instead of asking:
// nothing was burned, as asked (exit status 0); its message is logged.
class DryRunEnded : public BurnAborted {
  public:
    const char* what() const noexcept override { return "Dry run: nothing was burned."; }
};

// Thrown by the burn cycle when an interrupt, a termination request or a hang-up came while it
// burned: the burn ran to its end, was read back and its outcome logged. `status` is
// exit_code::done when the chip holds everything asked, exit_code::partly_burned otherwise; the
// run ends there.
class BurnInterrupted : public std::exception {
  public:
    explicit BurnInterrupted(int status_) : status(status_) {}
    const char* what() const noexcept override { return "The burn was interrupted."; }

    int status;
};

// Finds and connects the chip on a serial port (port, baud rate, connect mode); installed by the
// link layer and used when a chip has to be reconnected.
using ChipDetector =
    std::function<KovaPtr(const std::string& port, int baud, const std::string& mode)>;

// The eFuse set of one chip: its chip family, link, blocks, fields, coding scheme and the switches
// that govern burning. Each chip derives its own set, which builds the blocks and fields and
// supplies its controller.
class KovaEfusesBase {
  public:
    KovaEfusesBase(const ChipDescription& chip, KovaPtr kova, bool skip_connect = false,
                   bool debug = false, bool do_not_confirm = false);
    virtual ~KovaEfusesBase();
    KovaEfusesBase(const KovaEfusesBase&) = delete;
    KovaEfusesBase& operator=(const KovaEfusesBase&) = delete;

    // ---- Members -----------------------------------------------------------------------------
    // The chip family the set was made for: the operations take the chip's own rules from it.
    const ChipDescription& chip;
    KovaPtr kova;  // the chip link; replaced after a reconnection
    bool skip_connect = false;
    bool debug = false;
    // Key data may be shown (--show-sensitive-info); --debug alone keeps it masked.
    bool show_sensitive_info = false;
    bool do_not_confirm = false;
    // Runs every check and listing of a burn up to its confirmation, then burns nothing
    // (DryRunEnded); the command line's --dry-run.
    bool dry_run = false;
    std::vector<std::unique_ptr<EfuseBlockBase>> blocks;  // index == block id
    std::vector<std::unique_ptr<EfuseFieldBase>> efuses;  // lookup order
    std::optional<int> coding_scheme;
    std::optional<bool> force_write_always;
    bool postpone = false;
    std::vector<std::string> BURN_BLOCK_DATA_NAMES;
    std::vector<std::string> BLOCKS_FOR_KEYS;
    const EfuseDefineRegisters* REGS = nullptr;
    const EfuseBlocksBase* Blocks = nullptr;
    std::shared_ptr<const EfuseDefineFields> Fields;
    // How a command line reaches this chip ("orvex --chip sorvin --port /dev/ttyUSB0"), for the
    // line an account of a failed burn prints to finish an open key; the command line sets it.
    std::string finish_command_prefix;

    // ---- Lookup and iteration ----------------------------------------------------------------
    // The field with this name or alternative name (exact, first match); EfuseNotFound otherwise.
    // Chips override lookup() to add fields on demand.
    virtual EfuseFieldBase& lookup(const std::string& name);
    EfuseFieldBase& operator[](const std::string& name) { return lookup(name); }
    // The first match in `efuses` only, or nullptr.
    EfuseFieldBase* find_field(const std::string& name) const;
    auto begin() const { return efuses.begin(); }
    auto end() const { return efuses.end(); }

    // ---- Chip link forwarding ----------------------------------------------------------------
    std::uint32_t read_reg(std::uint32_t addr);
    void write_reg(std::uint32_t addr, std::uint32_t value, std::uint32_t mask = 0xFFFFFFFF,
                   int delay_us = 0, int delay_after_us = 0);
    void update_reg(std::uint32_t addr, std::uint32_t mask, std::uint32_t new_value);
    std::uint32_t read_efuse(int n);
    int get_crystal_freq();

    // Closes the link's port and detects the chip again on it; returns the new link (the caller
    // keeps it). Needs a detector installed with set_chip_detector. A set bound to its board
    // takes only that board back: another throws OtherBoardAnswered, `outcome` ending its
    // message.
    KovaPtr reconnect_chip(const KovaPtr& link,
                           const std::string& outcome = "Nothing more is written to it.");
    static void set_chip_detector(ChipDetector detector);

    // ---- The board's identity ----------------------------------------------------------------
    // Binds the set to the board its blocks were read from (the connection does it). From then
    // on a chip found again, or read again before a burn, must be that board.
    void bind_identity();
    bool bound_to_board() const { return identity_ != nullptr; }
    // The burn cycle reads the identity again from the chip just before the first block is
    // handed to it when a confirmation was asked (the board could be swapped meanwhile) or when
    // this is set (a provisioning run).
    bool recheck_identity_before_burn = false;

    // ---- Blocks and fields -------------------------------------------------------------------
    std::optional<int> get_index_block_by_name(const std::string& name) const;
    void read_blocks();
    // Lets the link read every block ahead in as few requests as it can.
    void prefetch_blocks();
    void update_efuses();
    // (num_errors, fail) of block `block_id`.
    std::pair<int, bool> get_block_errors(int block_id) const;

    // ---- Staging -----------------------------------------------------------------------------
    // Batch mode of a command line with several burn commands: each use_batch_mode() is paired
    // with one leave_batch_mode(); while any is open, burns with the batch check are deferred.
    void use_batch_mode() { ++batch_mode_cnt_; }
    void leave_batch_mode() { --batch_mode_cnt_; }
    bool in_batch_mode() const { return batch_mode_cnt_ != 0; }
    // The batch counter: batch mode is on while it is not 0 (a leave without a use makes it
    // negative).
    int batch_mode_cnt() const { return batch_mode_cnt_; }

    // While alive, the set only gathers pending data for a caller that burns everything at the
    // end (apply-config): burns with the batch check are deferred, as in batch mode, and the
    // lines that tell what staging does are not shown (refusals still come as errors). Scopes
    // nest.
    class StagingScope {
      public:
        explicit StagingScope(KovaEfusesBase& set) : set_(set) {
            set_.use_batch_mode();
            ++set_.quiet_staging_;
        }
        ~StagingScope() {
            --set_.quiet_staging_;
            set_.leave_batch_mode();
        }
        StagingScope(const StagingScope&) = delete;
        StagingScope& operator=(const StagingScope&) = delete;

      private:
        KovaEfusesBase& set_;
    };

    // A line that tells what staging does (the values a command is about to burn, each block's
    // check before a burn): logged unless a staging scope is open.
    void narrate(std::string_view text, std::string_view end = "\n") const;

    // ---- The burn cycle ----------------------------------------------------------------------
    // Checks, confirms and burns all pending data; false when deferred by batch mode.
    bool burn_all(bool check_batch_mode = false);
    // After a burn that failed once it had begun (BurnFailed): the account it logged, block by
    // block.
    const std::vector<BurnAccount::BlockReport>& failed_burn_account() const {
        return failed_burn_account_;
    }
    // BLOCK0 fields held back to a last burn: name -> pending bits, in list order.
    using Postponed = std::vector<std::pair<std::string, BitString>>;
    virtual Postponed postpone_efuses_from_block0_to_burn(const EfuseBlockBase& block);
    void recover_postponed_efuses_from_block0_to_burn(const Postponed& postponed);
    // The names held back by postponing (the chip's list).
    virtual std::vector<std::string> postponed_block0_fields() const;

    // Logs the irreversibility warning and, unless do_not_confirm, waits for the word "BURN" on
    // the confirmation input; anything else (end of input too) logs "Aborting." and throws
    // BurnAborted. A dry run logs that nothing was burned and throws DryRunEnded instead of
    // asking. Every burn passes through here.
    static void confirm(const std::string& action, bool do_not_confirm, bool dry_run = false);
    // A dry run's end at its confirmation: logs that nothing was burned, throws DryRunEnded.
    [[noreturn]] static void end_dry_run();
    // The stream confirm() reads (standard input by default; nullptr restores it).
    static void set_confirm_input(std::istream* in);

    // The error policy: FatalError with `text`, or in forced mode a logged skip.
    void print_error_msg(const std::string& text);

    // ---- Versions ----------------------------------------------------------------------------
    int get_major_chip_version();
    int get_minor_chip_version();
    int get_chip_version();
    int get_major_block_version();
    int get_minor_block_version();
    int get_block_version();
    int get_pkg_version();

    // ---- The chip's controller ---------------------------------------------------------------
    // The controller this set burns and reads through; each chip's set supplies its own.
    virtual EfuseController& controller() = 0;
    // Sets `coding_scheme` from the controller.
    void read_coding_scheme();
    // The controller's read step after a program, with what this set does when the chip stops
    // answering there (by default: the error goes on).
    virtual void reload_after_program();

    // ---- Chip hooks --------------------------------------------------------------------------
    // True when the staged fields must not be burned together (a chip-specific rule, which says
    // why through narrate()).
    virtual bool is_efuses_incompatible_for_burn() { return false; }
    // The chip's closing text of the summary.
    virtual std::string summary() { return ""; }

  protected:
    // The display value of a version field as an integer, 0 when the chip has no such field.
    int version_field(const std::string& name);

  private:
    std::unique_ptr<BoundIdentity> identity_;
    std::string other_board_;  // why a failed burn's read back found another board, if it did
    int batch_mode_cnt_ = 0;
    int quiet_staging_ = 0;  // open staging scopes
    std::vector<BurnAccount::BlockReport> failed_burn_account_;

    void burn_blocks(BurnAccount& account);
    // The identity read again before a burn; a board that does not answer is connected again
    // (which takes only the bound board back).
    void recheck_identity();
    void burn_block(EfuseBlockBase& block, const Postponed& postponed);
    // After a burn that an interrupt came during: says whether the chip holds everything asked
    // and throws BurnInterrupted.
    [[noreturn]] void report_interrupted_burn(const BurnAccount& account);
    // After a burn that failed once a block was handed to the controller: reconnects once where
    // the link can be lost, reads the chip back and logs the account. True when the read back
    // shows that nothing was burned.
    // Without `may_read_back` (another board answered) nothing is read.
    bool account_for_failed_burn(const BurnAccount& account, bool may_read_back);
    // Reads every block again, after reconnecting a serial link (the virtual controller reads
    // its file again); false when the chip cannot be read.
    bool read_back_after_failure();
    // The account's warnings and finishing line for open keys.
    std::string open_key_text(const BurnAccount& account,
                              const std::vector<BurnAccount::BlockReport>& reports,
                              bool read_back) const;
};

}  // namespace orvex
