#pragma once

#include <filesystem>
#include <string>

namespace orvex {
class BaseCommands;
}

// `provision MANIFEST --records STORE`: one board through a product's manifest, with its own values
// from the record store's pools and a record of the attempt.
namespace orvex::provision {

struct ProvisionOptions {
    std::string store;  // the record store's location (SQLite file or postgresql:// URL)
    std::string station;
    std::string operator_name;
};

// Reads the board's identity; opens the store and finds the board's values there (a board seen
// before keeps its own; a value found on the board is kept), or reserves the next free ones;
// writes the attempt's first record; applies the manifest as apply-config does; records how it
// ended. Nothing is burned when the store cannot be used or the first record cannot be written,
// nor for a manifest problem (all reported at their lines): a FatalError then (exit code 2).
// A failure after burning began is passed on as it comes (exit code 3), once recorded.
void provision(BaseCommands& commands, const std::filesystem::path& manifest,
               const ProvisionOptions& options);

}  // namespace orvex::provision
