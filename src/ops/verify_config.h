#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ops/manifest_reader.h"
#include "orvex/bit_string.h"

namespace orvex {

class BaseCommands;
class EfuseFieldBase;
class KovaEfusesBase;

// One line of verify-config's report: what the board holds beside what the manifest (or the
// board's record) asks for.
struct VerifyRow {
    enum class Result { matches, differs, not_checked };

    std::string entry{};   // the manifest's name for it, or the record's
    int line = 0;          // its line in the manifest; 0 for what only the record names
    std::string source{};  // "manifest", "record N" (the record that says it) or "store"
    std::string board{};   // what the board holds (never key bytes)
    std::string expected{};
    Result result = Result::matches;
    std::string note{};  // why it differs, or why it was not checked

    static const char* result_text(Result result);
};

struct VerifyReport {
    std::string manifest{};  // as messages name it
    std::string chip{};
    std::string board{};    // the board's key in the record store; empty without one
    std::string records{};  // the record store; empty without one
    std::vector<VerifyRow> rows{};

    std::size_t differences() const;
};

// Where a key of this entry's purpose ends up: whether burn-key read-protects it, and whether
// it stores the key's bytes reversed.
struct KeyPlacement {
    bool read_protected = false;
    bool reversed = false;
};
KeyPlacement key_placement(BaseCommands& commands, const std::string& label,
                           const std::string& purpose);

// The key a readable key field holds, in the byte order of the file it came from.
Bytes key_as_given(EfuseFieldBase& key_field, const KeyPlacement& placement);

// The manifest, read for a check: problems of its form are a FatalError that lists them.
Manifest read_manifest_to_verify(const std::filesystem::path& path);

// Compares the board with every entry of the manifest, through the same checks apply-config makes
// (nothing is burned or kept staged). A manifest that cannot be read, breaks the form or is for
// another family: FatalError listing its problems. Values a manifest leaves to each board
// (`{pool: NAME}`, `generate: true`) are rows "not checked" here; a caller with the board's
// record fills them in or checks them.
VerifyReport verify_manifest(BaseCommands& commands, const Manifest& manifest,
                             const std::filesystem::path& path);

// The report as a table (with a summary line), or as one JSON document with format "json".
void print_verify_report(const VerifyReport& report, const std::string& format);

// Exit code 2 (the differences named on standard error) unless every row matches or was not
// checked.
void finish_verify(const VerifyReport& report);

}  // namespace orvex
