#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/fatal_error.h"
#include "efuse/model/burn_account.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/manifest_reader.h"

namespace orvex {

class KovaEfusesBase;

// Key bytes held in memory (a key made for this board) come in the manifest itself, as a key
// entry's `generated_bytes`.
struct ManifestApplyOptions {
    // The manifest as messages name it ("m.yaml", "from standard input").
    std::string name;
};

// One entry of the manifest as the table shows it.
struct PlannedEntry {
    std::string label;
    int line = 0;
    std::string current;
    std::string wanted;  // never key bytes
    bool unchanged = false;
    std::string key_block;  // a key entry: its block
};

struct ManifestApplyResult {
    // burned: the burn cycle ran, and every entry reads back as the manifest asks; deferred: the
    // entries are staged for the burn at the end of a batch.
    enum class Outcome { nothing_to_burn, burned, deferred };
    Outcome outcome = Outcome::nothing_to_burn;
    std::vector<PlannedEntry> planned;  // every entry, in manifest order; what burned is changed
};

// The burn of a manifest failed after it had begun (exit status 3): what was planned, and the
// burn cycle's account of what the chip holds, which it has logged as well.
class ManifestBurnFailed : public BurnFailed {
  public:
    ManifestBurnFailed(const BurnFailed& cause, ManifestApplyResult result_,
                       std::vector<BurnAccount::BlockReport> account_)
        : BurnFailed(cause.what()), result(std::move(result_)), account(std::move(account_)) {}

    ManifestApplyResult result;
    std::vector<BurnAccount::BlockReport> account;
};

// An interrupt came during the burn of a manifest, which ran to its end and was read back
// (BurnInterrupted, with its status): what was planned, so that the caller can account for the
// burn before the run ends as the interrupt asks.
class ManifestBurnInterrupted : public BurnInterrupted {
  public:
    ManifestBurnInterrupted(const BurnInterrupted& cause, ManifestApplyResult result_)
        : BurnInterrupted(cause.status), result(std::move(result_)) {}

    ManifestApplyResult result;  // `burned` when the chip holds everything asked
};

// Applies a parsed manifest to the chip. Every entry is checked first, through the staging of the
// single command that burns it (burn-efuse, burn-key, burn-key-digest, burn-custom-mac) inside a
// staging scope of the set, and every problem is logged at once with its line: nothing is burned
// then (FatalError). Otherwise one table shows each entry's current and new value, entries that
// already hold their value are left out, and one burn cycle (one confirmation, protection bits
// last) burns the rest. Afterwards every entry is compared with what the chip reads; a mismatch
// is a FatalError naming the entry. A declined confirmation is BurnAborted (DryRunEnded for a
// dry run), a failure after the burn began ManifestBurnFailed, an interrupt during the burn
// ManifestBurnInterrupted (the entries are not compared then). In batch mode only the staging is
// done.
ManifestApplyResult apply_manifest(KovaEfusesBase& efuses, const Manifest& manifest,
                                   const ManifestApplyOptions& options);

// The checks apply_manifest makes before its table, with `problems` found before (of form, say)
// refused together with them; the chip's pending data is left as it was. Refuses as
// refuse_manifest does.
void check_manifest(KovaEfusesBase& efuses, const Manifest& manifest,
                    const ManifestApplyOptions& options, std::vector<ManifestProblem> problems);

// Every problem at its line, in line order, under "The manifest NAME cannot be applied:".
std::string manifest_problems_text(const std::string& name, std::vector<ManifestProblem> problems);
// Logs manifest_problems_text and throws FatalError: nothing is burned.
[[noreturn]] void refuse_manifest(const std::string& name, std::vector<ManifestProblem> problems);

// apply-config: reads the manifest (its problems of form are refused with the others, all at
// once) and applies it as apply_manifest does.
void apply_config(KovaEfusesBase& efuses, const std::filesystem::path& manifest);

}  // namespace orvex
