#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "orvex/run_options.h"

// What a station job will do, shown once before its first board, and the job's one confirmation.
namespace orvex::station {

// The manifest's entries as a blank board gets them (a pool entry: the pool's next value), the
// pools with how many values are left, and the ports. The manifest is first checked as
// `provision` checks it before a burn, on a blank board of the chip `blank_board` names (or the
// manifest's chip): made over its virtual eFuse controller. Throws FatalError for a manifest
// with problems (each logged at its line) or a store that cannot be used: nothing is burned then.
std::string job_plan(const std::filesystem::path& manifest, const std::string& store,
                     const std::vector<std::string>& ports, RunOptions blank_board);

// Shows the plan and asks for BURN once for every board of the job (none when `do_not_confirm`);
// a dry run stops here. Throws BurnAborted or DryRunEnded as a one-board burn does.
void confirm_job(const std::string& plan, bool do_not_confirm, bool dry_run);

}  // namespace orvex::station
