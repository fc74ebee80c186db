/*
 * Takes one board through provisioning: identify it, read the manifest, settle its values and
 * keys, store a first record, burn, and store the outcome. A single AttemptRecord is filled in
 * along the way and written at those two points. Until the first record is stored, refuse_with()
 * records refusals; after that, apply() records how the burn ended. Values and key bytes reach the
 * burn through the manifest that run() holds. The order must stay as it is, since reservations and
 * planned keys have to be in the store before the first block is burned.
 */
#include "provision/provision_run.h"

#include "core/bounded_file.h"
#include "core/fatal_error.h"
#include "core/log.h"
#include "core/run_state.h"
#include "efuse/chip_description.h"
#include "efuse/model/kova_efuses_base.h"
#include "link/version.h"
#include "ops/apply_config.h"
#include "ops/base_commands.h"
#include "ops/identify.h"
#include "ops/manifest_reader.h"
#include "provision/provision_keys.h"
#include "provision/provision_observer.h"
#include "provision/provision_record.h"
#include "provision/provision_values.h"
#include "provision/record_store.h"

namespace orvex::provision {
namespace {

// A manifest is a few kilobytes, as apply-config reads it.
constexpr std::size_t kMaxManifestBytes = 1 << 20;

class Provisioning {
  public:
    Provisioning(BaseCommands& commands, std::filesystem::path path,
                 const ProvisionOptions& options)
        : commands_(commands),
          efuses_(commands.efuse_set("provision")),
          path_(std::move(path)),
          options_(options) {}

    void run() {
        if (efuses_.dry_run) {
            throw FatalError(
                "provision reserves the board's values and records the attempt: it takes no "
                "--dry-run (apply-config --dry-run shows a manifest without per-board values).");
        }
        if (efuses_.batch_mode_cnt() != 0) {
            throw FatalError(
                "provision burns and records one board by itself: give it without other burn "
                "commands on its line.");
        }
        // Runs before the store is open, so a manifest that cannot be read ends the run without a
        // record.
        start_record();
        RecordStore store = RecordStore::open(options_.store);  // before anything else: exit 2
        const commands::BoardIdentity identity = commands::read_identity(efuses_);
        record_.identity = identity_fields(identity);
        if (identity.blank()) {
            record_.board = "(blank)";
            // Called for the FatalError it throws: the refusal is recorded under "(blank)" and no
            // board key is built from a blank identity.
            refuse_with(store, [&] { commands::require_identity(efuses_); });
        }
        record_.board = board_key(std::string(efuses_.chip.key), identity);
        // BoardSkipped is not a FatalError, so it passes through refuse_with() without a record,
        // while a FatalError from the observer is recorded as a refusal.
        refuse_with(store, [&] {
            if (observer_ && !observer_->board_seen(record_.board, record_.identity))
                throw BoardSkipped{record_.board};
        });
        std::vector<ManifestProblem> problems;
        Manifest manifest;
        refuse_with(store, [&] { manifest = read_manifest(path_, problems); });
        // A manifest that names no chip is checked like one for this chip. For another family the
        // pool checks are skipped, as BoardKeys skips its keys.
        if (manifest.chip.empty() || manifest.chip == std::string(efuses_.chip.key)) {
            for (auto& p : check_pool_entries(manifest, store.pool_status(), efuses_))
                problems.push_back(p);
        }
        // Built before the problems are looked at, so that its findings join those of the manifest
        // and the pools in one report. It must live through apply(), because its destructor takes
        // the key bytes out of the manifest.
        BoardKeys keys(manifest, efuses_, commands_.key_commands, problems);
        if (!problems.empty()) {
            // The chip family and the rest are apply-config's to report, with these.
            refuse_with(store, [&] { report_problems(problems); });
        }
        // Keys come first because start_attempt() stores the record, which must already name them
        // and carry their escrow blobs. The earlier records asked for are this board's, where
        // make() looks for a key whose burn was cut.
        refuse_with(store, [&] {
            keys.make(store.records({.board = record_.board}), record_);
            start_attempt(store, manifest);
        });
        if (observer_) observer_->values_allocated(record_.allocated);
        // The board burned is the board identified: read again right before its first block.
        efuses_.recheck_identity_before_burn = true;
        if (observer_) observer_->burn_starting();
        apply(store, manifest, keys);
    }

  private:
    void start_record() {
        record_.started = now_utc();
        record_.station = options_.station.empty() ? default_station() : options_.station;
        record_.operator_name =
            options_.operator_name.empty() ? default_operator() : options_.operator_name;
        record_.program_version = version_text();
        // Made absolute so that the recorded path does not depend on the directory the program was
        // started in.
        record_.manifest_path = std::filesystem::absolute(path_).lexically_normal().string();
        BoundedFile file =
            read_bounded_file(path_.string(), kMaxManifestBytes, FileKinds::regular_only);
        if (!file.ok())
            throw FatalError("Cannot read the manifest " + path_.string() + ": " + file.error);
        record_.manifest_sha256 = sha256_hex(file.contents);
    }

    // Writes the closing records; the "started" one goes through reserve_and_append() instead. The
    // observer is told after the store has accepted the record, so ended() means that it is
    // stored.
    void append(RecordStore& store, const std::vector<Allocation>& now_burned = {}) {
        record_.ended = record_.result == "started" ? "" : now_utc();
        store.append(record_, now_burned);
        if (observer_ && record_.result != "started")
            observer_->ended(record_.result, record_.error);
    }

    // Runs `step`; a refusal it throws (nothing burned) is recorded and passed on.
    template <typename Step>
    void refuse_with(RecordStore& store, Step step) {
        // problem_text_ is empty unless report_problems() set it, so other refusals record just
        // the error's own text.
        try {
            step();
        } catch (const FatalError& error) {
            record_.result = "refused";
            record_.error = problem_text_ + error.what();
            append(store);
            throw;
        }
    }

    [[noreturn]] void report_problems(std::vector<ManifestProblem> problems) {
        // Must be set before refuse_manifest() throws, as refuse_with() puts it in front of the
        // error. It also has to use `problems` before they are moved away.
        problem_text_ = manifest_problems_text(path_.string(), problems) + "\n";
        refuse_manifest(path_.string(), std::move(problems));
    }

    // The board's values: one it holds already stays (a reservation of another is voided),
    // the others are its reservations, or the pools' next free values reserved for it now, in
    // one write with the attempt's first record (keys and escrow included): no burn without it.
    void start_attempt(RecordStore& store, Manifest& manifest) {
        std::vector<std::string> to_reserve;
        std::vector<Allocation> values;
        for (const ManifestValue* entry : pool_entries(manifest)) {
            // Splits the pool entries: a value found on the board is matched with the store's
            // holding, and the others are left for the store to reserve.
            if (const auto held = value_on_board(efuses_, *entry)) {
                FoundValue found = store.found_on_board(record_.board, *entry->pool, *held);
                if (found.voided) {
                    log::print_text("The board holds " + found.holding.text() + " for " +
                                    entry->name + ", not its reservation " + found.voided->text() +
                                    " of the pool '" + *entry->pool +
                                    "': the reservation is voided.");
                }
                values.push_back(found.holding);
            } else {
                to_reserve.push_back(*entry->pool);
            }
        }
        for (const Allocation& value : values)
            record_.allocated.push_back({value.pool, value.text()});
        // Marks where the values already on the board end in record_.allocated. With two of them
        // and three reserved, a failed write cuts the list from five back to two.
        const std::size_t held = values.size();
        record_.result = "started";
        record_.ended = "";
        try {
            // The store calls back with the values it reserved, and the record is completed with
            // them before it is written, so both go into the same write.
            store.reserve_and_append(
                record_.board, to_reserve,
                [&](std::vector<Allocation> reserved) -> const AttemptRecord& {
                    for (Allocation& value : reserved) {
                        record_.allocated.push_back({value.pool, value.text()});
                        values.push_back(std::move(value));
                    }
                    return record_;
                });
        } catch (const FatalError&) {
            // refuse_with() then records the refusal, and that record must not list values that
            // were not reserved after all.
            record_.allocated.resize(held);  // the reservations went with the record
            throw;
        }
        // Done after the store has accepted the reservations, so the manifest does not receive a
        // value that could still be given up.
        fill_in(manifest, values);
        // Despite the name, this also holds the values found on the board; apply() tells them
        // apart by their state.
        reserved_ = values;
    }

    void apply(RecordStore& store, const Manifest& manifest, const BoardKeys& keys) {
        ManifestApplyResult report;
        bool interrupted = false;  // during a burn that completed: the run ends after the record
        {
            // Lives for this block only: the handlers can still search what the burn printed, and
            // the closing message is not captured.
            LogCopy log_copy;
            try {
                report = apply_manifest(commands_.efuse_set("provision"), manifest,
                                        {manifest_name(path_)});
            } catch (const ManifestBurnInterrupted& burn) {
                // Any other status means the burn did not complete, so the attempt is recorded as
                // partly burned and the interrupt passed on. With `done` the result is taken from
                // the exception and recorded like a normal one.
                if (burn.status != exit_code::done) {
                    const std::string account =
                        log_copy.from_line("The interrupt came during the burn");
                    finish_after_failure(store, "partly burned",
                                         "The burn was interrupted.\n" + account);
                    throw;
                }
                report = burn.result;
                interrupted = true;
            } catch (const BurnAborted&) {
                finish_after_failure(store, "declined", "The burn was not confirmed.");
                throw;
            } catch (const std::exception& error) {
                // This decides between the two results: a failure before the burn began is a
                // refusal, and one after it leaves the board partly burned.
                if (!run_state::burn_began()) {
                    const std::string problems =
                        log_copy.from_line("The manifest " + path_.string() + " cannot be applied");
                    finish_after_failure(store, "refused", problems + error.what());
                    throw;
                }
                // The account of what the chip holds now, as the burn cycle showed it.
                const std::string account =
                    log_copy.from_line("The burn failed after it had begun");
                finish_after_failure(
                    store, "partly burned",
                    std::string(error.what()) + (account.empty() ? "" : "\n") + account);
                throw;
            }
        }
        // Reached only when the burn completed or there was nothing to burn. The failures above
        // leave the planned keys in the record, which is where recorded_key() finds them when the
        // board is tried again.
        set_burned(record_, manifest, report, keys);
        const bool burned = report.outcome == ManifestApplyResult::Outcome::burned;
        const std::string result = burned ? "done" : "unchanged";
        try {
            // The values burned and the record that says so: one transaction.
            std::vector<Allocation> now_burned;
            for (const Allocation& value : reserved_) {
                // Values that already had another state are not reported as newly burned: of one
                // "reserved" and one in another state, only the first is passed on.
                if (value.state == "reserved") now_burned.push_back(value);
            }
            finish(store, result, "", now_burned);
        } catch (const FatalError& error) {
            // After a burn the chip has changed even though the store has not, so the message must
            // tell the two cases apart.
            throw FatalError(std::string(burned ? "The board was burned and read back, but "
                                                  "its record could not be written: "
                                                : "The record could not be written: ") +
                             error.what());
        }
        log::print_text("Recorded board " + record_.board + " as " + result + " in " +
                        store.location() + ".");
        // Thrown last, so the completed burn is in the store before the caller learns of the
        // interrupt.
        if (interrupted) throw BurnInterrupted(exit_code::done);
    }

    void finish(RecordStore& store, const std::string& result, const std::string& error,
                const std::vector<Allocation>& now_burned = {}) {
        record_.result = result;
        record_.error = error;
        append(store, now_burned);
    }

    // The failure that ended the run is what the caller must see: a store that fails now too is
    // only mentioned.
    void finish_after_failure(RecordStore& store, const std::string& result,
                              const std::string& error) {
        // A FatalError from the store is caught here, so the bare `throw` in the caller's handler
        // still passes on the original failure.
        try {
            finish(store, result, error);
        } catch (const FatalError& store_error) {
            log::error(std::string("The record of this attempt could not be written: ") +
                       store_error.what());
        }
    }

    BaseCommands& commands_;
    KovaEfusesBase& efuses_;
    std::filesystem::path path_;
    ProvisionOptions options_;
    AttemptRecord record_;
    std::vector<Allocation> reserved_;
    std::string problem_text_;  // the problems of a refused manifest, for the record
    // Read once, when the object is built: an ObserverScope must already be open on this thread. A
    // null pointer turns the notifications off.
    ProvisionObserver* observer_ = current_observer();
};

}  // namespace

void provision(BaseCommands& commands, const std::filesystem::path& manifest,
               const ProvisionOptions& options) {
    // A new object for each run, because the record and the reserved values build up in it and are
    // not reset.
    Provisioning(commands, manifest, options).run();
}

}  // namespace orvex::provision
