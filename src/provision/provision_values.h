#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ops/manifest_reader.h"
#include "provision/record_store.h"

namespace orvex {
class KovaEfusesBase;
}

// The per-board values of a manifest: the entries that name a pool of the record store
// (`custom_mac: {pool: NAME}`, `FIELD: {pool: NAME}`), checked against the store and the chip,
// and filled in with the board's own values.
namespace orvex::provision {

// The entries of the manifest that take a value from a pool.
std::vector<ManifestValue*> pool_entries(Manifest& manifest);

// Each pool entry against the store's pools and the chip's fields, as problems at their lines: an
// unknown pool, a pool of the other kind (MAC addresses go to custom_mac only, numbers to an
// unsigned field), a field that does not exist or is not an unsigned number, a pool whose values
// do not all fit the field.
std::vector<ManifestProblem> check_pool_entries(Manifest& manifest,
                                                const std::vector<PoolStatus>& pools,
                                                KovaEfusesBase& efuses);

// The value the board already holds in the entry's field (nothing while it is blank or cannot
// be read).
std::optional<std::int64_t> value_on_board(KovaEfusesBase& efuses, const ManifestValue& entry);

// The entries' values from the board's allocations, as the manifest writes them.
void fill_in(Manifest& manifest, const std::vector<Allocation>& values);

}  // namespace orvex::provision
