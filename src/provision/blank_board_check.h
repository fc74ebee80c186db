#pragma once

#include <filesystem>

namespace orvex {
class BaseCommands;
}

namespace orvex::provision {

class RecordStore;

// The checks `provision` makes on a board before its burn, made once on a blank board of the
// chip (`commands` over its virtual eFuse controller): the manifest's form, its pool entries
// against the store and the fields, its generated keys, then every entry as apply-config checks
// it, with a value of its pool for each pool entry and a key made now for each generated one
// (neither is burned nor kept). A station job so refuses a manifest before its question rather
// than on every board. Every problem is logged at its line and refused (FatalError).
void check_for_blank_board(BaseCommands& commands, const std::filesystem::path& manifest,
                           RecordStore& store);

}  // namespace orvex::provision
