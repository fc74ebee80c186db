#include "ops/apply_config.h"

#include <algorithm>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/base_commands.h"
#include "ops/burn_staging.h"
#include "ops/manifest_entries.h"
#include "ops/manifest_reader.h"

namespace orvex {
namespace {

class Applier {
  public:
    Applier(BaseCommands& commands, std::filesystem::path path)
        : efuses_(commands.efuse_set("apply_config")),
          checked_(commands, efuses_),
          path_(std::move(path)) {}

    ApplyReport run(const Manifest& manifest) {
        for (const ManifestProblem& p : unresolved_pools(manifest))
            checked_.problems().push_back(p);
        checked_.check_family(manifest);
        // Names and values mean nothing on another family: stop at the form's problems.
        if (!checked_.problems().empty()) refuse();
        checked_.add(manifest);

        StagedDataGuard guard(efuses_);
        checked_.stage_all();
        checked_.check_blocks();
        if (!checked_.problems().empty()) refuse();
        show_table();
        if (std::all_of(entries().begin(), entries().end(),
                        [](const ManifestEntry& e) { return e.unchanged; })) {
            log::print_text("Nothing to burn: the chip already holds every entry of the manifest.");
            return report(false);
        }
        if (!burn_staged(efuses_, guard)) return report(false);
        verify();
        return report(true);
    }

    std::vector<ManifestProblem>& problems() { return checked_.problems(); }

  private:
    ApplyReport report(bool burned) {
        ApplyReport r{{}, burned};
        for (const ManifestEntry& e : entries())
            r.entries.push_back({e.label, e.line, e.wanted, e.unchanged, e.key_block});
        return r;
    }

    std::vector<ManifestEntry>& entries() { return checked_.entries(); }

    [[noreturn]] void refuse() {
        std::vector<ManifestProblem>& problems = checked_.problems();
        std::stable_sort(
            problems.begin(), problems.end(),
            [](const ManifestProblem& a, const ManifestProblem& b) { return a.line < b.line; });
        log::print_text("The manifest " + manifest_name(path_) + " cannot be applied:");
        for (const auto& p : problems) {
            log::print_text("  " + (p.line > 0 ? "line " + std::to_string(p.line) + ": " : "") +
                            p.text);
        }
        throw FatalError(std::to_string(problems.size()) + " problem" +
                         (problems.size() == 1 ? "" : "s") + " in the manifest " +
                         manifest_name(path_) + "; nothing was burned.");
    }

    void show_table() {
        std::size_t label_width = 5, current_width = 13;
        for (const ManifestEntry& e : entries()) {
            label_width = std::max(label_width, e.label.size());
            current_width = std::max(current_width, e.current.size());
        }
        auto pad = [](const std::string& text, std::size_t width) {
            return text + std::string(width - std::min(width, text.size()), ' ');
        };
        std::size_t changes = 0;
        for (const ManifestEntry& e : entries()) changes += e.unchanged ? 0 : 1;
        log::print_text("Manifest " + manifest_name(path_) + ": " + std::to_string(changes) +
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
            if (e.field != nullptr && e.field->is_readable() && !holds(*e.field, e.value)) {
                mismatches.push_back("line " + std::to_string(e.line) + ": " + e.label + " reads " +
                                     e.field->read_bits.text() + ", the manifest asks for " +
                                     e.value.text());
                continue;
            }
            for (const TouchedField& t : e.touched) {
                if (!t.field->is_readable()) continue;
                if ((t.field->read_bits & t.bits) != t.bits) {
                    mismatches.push_back("line " + std::to_string(e.line) + ": " + e.label + ": " +
                                         t.field->name + " reads " + t.field->read_bits.text() +
                                         ", expected at least " + t.bits.text());
                }
            }
        }
        if (!mismatches.empty()) {
            for (const auto& m : mismatches) log::print_text("  " + m);
            throw FatalError("The chip does not match the manifest " + manifest_name(path_) + ".");
        }
        log::print_text("The chip matches the manifest.");
        log::print_text("Successful.");
    }

    KovaEfusesBase& efuses_;
    ManifestEntries checked_;
    std::filesystem::path path_;
};

}  // namespace

void apply_config(BaseCommands& commands, const std::filesystem::path& manifest) {
    Applier applier(commands, manifest);
    applier.run(read_manifest(manifest, applier.problems()));
}

ApplyReport apply_config(BaseCommands& commands, const Manifest& manifest,
                         const std::filesystem::path& shown_as) {
    return Applier(commands, shown_as).run(manifest);
}

}  // namespace orvex
