#pragma once

#include <filesystem>
#include <string>
#include <vector>

// What a station job will do, shown once before its first board, and the job's one confirmation.
namespace orvex::station {

// The manifest's entries as a blank board gets them (a pool entry: the pool's next value), the
// pools with how many values are left, and the ports. Throws FatalError for a manifest with
// problems or a store that cannot be used: nothing is burned then.
std::string job_plan(const std::filesystem::path& manifest, const std::string& store,
                     const std::vector<std::string>& ports);

// Shows the plan and asks for BURN once for every board of the job (none when `do_not_confirm`);
// a dry run stops here. Throws BurnAborted or DryRunEnded as a one-board burn does.
void confirm_job(const std::string& plan, bool do_not_confirm, bool dry_run);

}  // namespace orvex::station
