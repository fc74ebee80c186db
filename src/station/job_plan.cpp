/*
 * Builds the text that describes a whole station job and puts it to the operator for one answer.
 * job_plan opens the store, reads the manifest, has it checked against a blank board when a chip
 * is known, then turns entries, pools and ports into lines. confirm_job prints that text and asks,
 * so it has to run after job_plan and before the first burn.
 */
#include "station/job_plan.h"

#include <memory>
#include <sstream>

#include "connect/efuse_interface.h"
#include "core/log.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/apply_config.h"
#include "ops/base_commands.h"
#include "ops/manifest_reader.h"
#include "provision/blank_board_check.h"
#include "provision/escrow.h"
#include "provision/record_store.h"
#include "sign/public_key_digest.h"

namespace orvex::station {
namespace {

// A pool entry is described by its pool's name, since its value is not known yet: a pool "macs"
// gives "next value of the pool 'macs'".
std::string wanted(const ManifestValue& value) {
    return value.pool ? "next value of the pool '" + *value.pool + "'" : value.value;
}

// The source is chosen in the order generated, key file, public key file. A key file appears as
// its path, not its contents.
std::string key_text(const ManifestKey& key) {
    std::string text = key.block + ": purpose " + key.purpose.value_or("(none)") + ", ";
    if (key.generate) {
        text += "generated key per board";
        if (key.escrow) text += ", escrowed";
    } else if (key.file) {
        text += "key from " + key.file->string();
    } else if (key.public_key_file) {
        text += "digest of " + key.public_key_file->string();
    }
    return text;
}

}  // namespace

std::string job_plan(const std::filesystem::path& path, const std::string& store_location,
                     const std::vector<std::string>& ports, RunOptions blank_board) {
    provision::RecordStore store = provision::RecordStore::open(store_location);
    std::vector<ManifestProblem> problems;
    const Manifest manifest = read_manifest(path, problems);
    // "auto" can still end up empty when the manifest names no chip. Then no blank board can be
    // made, and the problems collected by read_manifest are what refuses the manifest.
    if (blank_board.chip == "auto") blank_board.chip = manifest.chip;
    if (!blank_board.chip.empty()) {
        // Declared outside the block because the check below still uses it, while the output
        // redirection has to end with the block.
        std::unique_ptr<BaseCommands> blank;
        {
            std::ostringstream connecting;  // a virtual chip's banners: no port is opened
            log::ThreadOutput quiet(connecting, connecting);
            blank = init_commands(blank_board);
        }
        provision::check_for_blank_board(*blank, path, store);
    } else if (!problems.empty()) {
        refuse_manifest(manifest_name(path), std::move(problems));
    }
    std::string text = "The job burns on each board (as on a blank one), from " + path.string() +
                       (manifest.chip.empty() ? "" : " for " + manifest.chip) + ":\n";
    if (manifest.custom_mac) text += "  custom_mac: " + wanted(*manifest.custom_mac) + "\n";
    for (const ManifestValue& field : manifest.fields)
        text += "  " + field.name + ": " + wanted(field) + "\n";
    for (const ManifestKey& key : manifest.keys) {
        text += "  " + key_text(key) + "\n";
        // Checked before the question, and decoded once for the job here rather than by every
        // port's first board at once.
        if (key.public_key_file) sign::_digest_sbv2_public_key(key.public_key_file->string());
        if (key.escrow) provision::EscrowRecipient::load(*key.escrow);
    }
    const auto pools = store.pool_status();
    text += "Pools of " + store.location() + ":" + (pools.empty() ? " none" : "") + "\n";
    // Without pools the heading has already ended in " none" and this loop adds nothing.
    for (const auto& pool : pools)
        text += "  " + pool.name + ": " + std::to_string(pool.free) + " values left\n";
    text += "Ports (" + std::to_string(ports.size()) + "):";
    for (const std::string& port : ports) text += " " + port;
    return text;
}

void confirm_job(const std::string& plan, bool do_not_confirm, bool dry_run) {
    log::print_text(plan);
    // A dry run burns nothing: no warning that it cannot be undone.
    if (dry_run) KovaEfusesBase::end_dry_run();
    // A refusal leaves as an exception, so a normal return means the job may burn.
    KovaEfusesBase::confirm("Every board of this job is burned without another question.\n",
                            do_not_confirm, dry_run);
}

}  // namespace orvex::station
