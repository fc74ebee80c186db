/*
 * Takes a manifest through a board's checks against a blank eFuse set and the store's pools.
 * Problems from reading, pool entries and keys gather in one list and are refused together; only
 * an empty list lets the run go on to fill in pool values, make keys and check the finished
 * manifest. The store is asked for nothing but its pool status.
 */
#include "provision/blank_board_check.h"

#include "efuse/chip_description.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/apply_config.h"
#include "ops/base_commands.h"
#include "ops/manifest_reader.h"
#include "provision/attempt_record.h"
#include "provision/provision_keys.h"
#include "provision/provision_values.h"
#include "provision/record_store.h"

namespace orvex::provision {

void check_for_blank_board(BaseCommands& commands, const std::filesystem::path& path,
                           RecordStore& store) {
    KovaEfusesBase& efuses = commands.efuse_set("provision");
    std::vector<ManifestProblem> problems;
    Manifest manifest = read_manifest(path, problems);
    const std::vector<PoolStatus> pools = store.pool_status();
    // A manifest that names another chip skips this step, as its pool entries cannot be judged
    // against this chip's fields.
    if (manifest.chip.empty() || manifest.chip == std::string(efuses.chip.key)) {
        for (auto& p : check_pool_entries(manifest, pools, efuses)) problems.push_back(p);
    }
    BoardKeys keys(manifest, efuses, commands.key_commands, problems);
    // The chip family and the rest are apply-config's to report, with these.
    if (!problems.empty()) refuse_manifest(manifest_name(path), std::move(problems));
    // Any value of its pool stands for the board's: every one fits the field (checked above).
    std::vector<Allocation> values;
    for (const PoolStatus& pool : pools) {
        if (pool.ranges.empty()) continue;
        Allocation value;
        value.pool = pool.name;
        value.kind = pool.kind;
        value.value = pool.ranges.front().first;
        values.push_back(value);
    }
    fill_in(manifest, values);
    // Making the keys takes a record to work on; this one goes out of scope here and is not
    // appended to the store.
    AttemptRecord scratch;
    keys.make({}, scratch);
    check_manifest(efuses, manifest, {manifest_name(path)}, {});
}

}  // namespace orvex::provision
