/*
 * Takes a parsed manifest through its checks, a table of the planned changes, one burn and a
 * comparison with the chip. An Applier holds the entries and the problems found so far in
 * checked_, while staging puts pending bits into the eFuse set under a StagedDataGuard. The checks
 * must run first, because the table, the burn and the comparison work on the entries they prepare.
 * Problems are gathered and refused together before the burn, and the burn's outcome decides
 * whether the chip is compared or which exception carries the plan to the caller.
 */
#include "ops/apply_config.h"

#include <algorithm>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/burn_staging.h"
#include "ops/manifest_entries.h"
#include "ops/manifest_key_source.h"
#include "ops/manifest_reader.h"

namespace orvex {
namespace {

// One Applier serves one manifest: checked_ gathers entries and problems and is not reset between
// calls.
class Applier {
  public:
    // options is kept by reference, so it must outlive the Applier; the problems are taken over,
    // so that those found earlier are refused together with the ones check finds.
    Applier(KovaEfusesBase& efuses, const ManifestApplyOptions& options,
            std::vector<ManifestProblem> problems)
        : efuses_(efuses), checked_(efuses), options_(options) {
        checked_.problems() = std::move(problems);
    }

    // Every entry through its checks and its staging; refused with every problem at its line.
    void check(const Manifest& manifest) {
        refuse_per_board_values(manifest);
        checked_.check_family(manifest);
        // Names and values mean nothing on another family: stop at the form's problems.
        if (!checked_.problems().empty()) refuse();
        checked_.add(manifest);
        // Staging and the block checks can both add problems, so the list is looked at again only
        // after the two have run.
        checked_.stage_all();
        checked_.check_blocks();
        if (!checked_.problems().empty()) refuse();
    }

    ManifestApplyResult run(const Manifest& manifest) {
        // The guard must exist before check stages anything: a refusal leaves by an exception, and
        // the pending data then has to go back to what it was.
        StagedDataGuard guard(efuses_);
        check(manifest);
        show_table();
        // The plan is copied before the burn, so its current values are the ones the chip held
        // beforehand.
        ManifestApplyResult result{ManifestApplyResult::Outcome::nothing_to_burn, planned()};
        if (std::all_of(entries().begin(), entries().end(),
                        [](const ManifestEntry& e) { return e.unchanged; })) {
            log::print_text("Nothing to burn: the chip already holds every entry of the manifest.");
            return result;
        }
        // Both handlers rethrow with the plan attached, since an exception would otherwise lose
        // result and the caller could not tell what was to be burned.
        try {
            result.outcome = burn_staged(efuses_, guard) ? ManifestApplyResult::Outcome::burned
                                                         : ManifestApplyResult::Outcome::deferred;
        } catch (const BurnFailed& failure) {
            throw ManifestBurnFailed(failure, result, efuses_.failed_burn_account());
        } catch (const BurnInterrupted& interrupted) {
            // The exception skipped the assignment above, so the outcome is set here when the
            // status says that the burn completed.
            if (interrupted.status == exit_code::done)
                result.outcome = ManifestApplyResult::Outcome::burned;
            throw ManifestBurnInterrupted(interrupted, result);
        }
        // Deferred entries are only staged, so comparing them with the chip now would report
        // mismatches for bits that are still to be burned.
        if (result.outcome == ManifestApplyResult::Outcome::burned) verify();
        return result;
    }

  private:
    std::vector<ManifestEntry>& entries() { return checked_.entries(); }

    std::vector<PlannedEntry> planned() {
        std::vector<PlannedEntry> planned;
        for (const ManifestEntry& e : entries()) {
            planned.push_back({e.label, e.line, e.current, e.wanted, e.unchanged, e.key_block});
        }
        return planned;
    }

    // The values only provision gives a board, a pool's value and a generated key, all in one
    // list; a generated key also where the chip already holds its purpose, as apply-config keeps
    // no record of it.
    void refuse_per_board_values(const Manifest& manifest) {
        for (const ManifestProblem& p : unresolved_pools(manifest)) {
            checked_.problems().push_back(p);
        }
        for (const ManifestKey& key : manifest.keys) {
            // An empty text means that the key lacks nothing; otherwise the text becomes a problem
            // at the key's line.
            const std::string missing = missing_generated_key(key);
            if (!missing.empty())
                checked_.problems().push_back({key.line, key.label + ": " + missing});
        }
    }

    [[noreturn]] void refuse() { refuse_manifest(options_.name, checked_.problems()); }

    void show_table() {
        // 5 and 13 are the lengths of the headings "Entry" and "Current value", so a column is at
        // least as wide as its heading.
        std::size_t label_width = 5, current_width = 13;
        for (const ManifestEntry& e : entries()) {
            label_width = std::max(label_width, e.label.size());
            current_width = std::max(current_width, e.current.size());
        }
        // The min keeps the unsigned subtraction from wrapping: a text of 20 characters at width
        // 13 gets no blanks.
        auto pad = [](const std::string& text, std::size_t width) {
            return text + std::string(width - std::min(width, text.size()), ' ');
        };
        std::size_t changes = 0;
        for (const ManifestEntry& e : entries()) changes += e.unchanged ? 0 : 1;
        log::print_text("Manifest " + options_.name + ": " + std::to_string(changes) +
                        " to burn, " + std::to_string(entries().size() - changes) + " unchanged.");
        log::print_text("  " + pad("Entry", label_width) + "  " +
                        pad("Current value", current_width) + "  New value");
        for (const ManifestEntry& e : entries()) {
            log::print_text("  " + pad(e.label, label_width) + "  " +
                            pad(e.current, current_width) + "  " + e.wanted +
                            (e.unchanged ? "  (unchanged)" : ""));
        }
    }

    // Every entry against what the chip reads after the burn.
    void verify() {
        log::print_text("Checking the chip against the manifest...");
        std::vector<std::string> mismatches;
        for (const ManifestEntry& e : entries()) {
            // A field that fails here is reported once, and continue skips its touched bits. A
            // field that cannot be read proves nothing either way and is not reported.
            if (e.field != nullptr && e.field->is_readable() && !holds(*e.field, e.value)) {
                mismatches.push_back("line " + std::to_string(e.line) + ": " + e.label + " reads " +
                                     e.field->read_bits.text() + ", the manifest asks for " +
                                     e.value.text());
                continue;
            }
            for (const TouchedField& t : e.touched) {
                if (!t.field->is_readable()) continue;
                // Only the bits this entry asked for must be set: with 0110 expected, a reading of
                // 1110 passes and 0100 is a mismatch.
                if ((t.field->read_bits & t.bits) != t.bits) {
                    mismatches.push_back("line " + std::to_string(e.line) + ": " + e.label + ": " +
                                         t.field->name + " reads " + t.field->read_bits.text() +
                                         ", expected at least " + t.bits.text());
                }
            }
        }
        if (!mismatches.empty()) {
            for (const auto& m : mismatches) log::print_text("  " + m);
            throw FatalError("The chip does not match the manifest " + options_.name + ".");
        }
        log::print_text("The chip matches the manifest.");
        log::print_text("Successful.");
    }

    KovaEfusesBase& efuses_;
    ManifestEntries checked_;
    const ManifestApplyOptions& options_;
};

}  // namespace

std::string manifest_problems_text(const std::string& name, std::vector<ManifestProblem> problems) {
    std::stable_sort(
        problems.begin(), problems.end(),
        [](const ManifestProblem& a, const ManifestProblem& b) { return a.line < b.line; });
    std::string text = "The manifest " + name + " cannot be applied:";
    for (const auto& p : problems) {
        text += "\n  " + (p.line > 0 ? "line " + std::to_string(p.line) + ": " : "") + p.text;
    }
    return text;
}

// The details go to the log and the exception carries only the count, as in "1 problem" or "2
// problems".
void refuse_manifest(const std::string& name, std::vector<ManifestProblem> problems) {
    log::print_text(manifest_problems_text(name, problems));
    throw FatalError(std::to_string(problems.size()) + " problem" +
                     (problems.size() == 1 ? "" : "s") + " in the manifest " + name +
                     "; nothing was burned.");
}

void check_manifest(KovaEfusesBase& efuses, const Manifest& manifest,
                    const ManifestApplyOptions& options, std::vector<ManifestProblem> problems) {
    // check takes no guard of its own, so this one undoes its staging on success as well as on a
    // refusal.
    StagedDataGuard guard(efuses);
    Applier(efuses, options, std::move(problems)).check(manifest);
}

ManifestApplyResult apply_manifest(KovaEfusesBase& efuses, const Manifest& manifest,
                                   const ManifestApplyOptions& options) {
    return Applier(efuses, options, {}).run(manifest);
}

void apply_config(KovaEfusesBase& efuses, const std::filesystem::path& path) {
    std::vector<ManifestProblem> problems;
    const Manifest manifest = read_manifest(path, problems);
    // The options are a temporary that the Applier refers to; it lives until the end of this
    // statement, so run has to stay in the same expression.
    Applier(efuses, {manifest_name(path)}, std::move(problems)).run(manifest);
}

}  // namespace orvex
