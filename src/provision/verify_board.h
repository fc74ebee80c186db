#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvex {
class BaseCommands;
}

// verify-config: a read-only check of a board, for a quality station. It compares the board with
// a manifest and, given the record store, with what the store recorded of this board (found by
// its identity): the values of its pools, the fields and keys its records say were burned (a
// key's purpose and, where the block can be read, its SHA-256 fingerprint), and that its last
// attempt ended well. Nothing is burned and the store is only read.
namespace orvex::provision {

// Prints the report as a table or, with format "json", as a JSON document; exit code 2 (every
// difference named) unless everything that could be checked matches.
void verify_config(BaseCommands& commands, const std::filesystem::path& manifest,
                   const std::optional<std::string>& store, const std::string& format);

}  // namespace orvex::provision
