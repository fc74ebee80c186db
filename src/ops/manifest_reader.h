#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvex {

// A problem found in a manifest, at its line (0: the file as a whole).
struct ManifestProblem {
    int line = 0;
    std::string text;
};

// A value given by name: a field under `fields`, or the custom MAC. A per-board value names the
// pool of the record store it comes from (`{pool: NAME}`) instead of a value; `provision` fills
// the value in for each board.
struct ManifestValue {
    std::string name;
    int line = 0;
    std::string value;
    std::optional<std::string> pool{};
};

// An entry under `keys`: the key of a block (raw key data or a public key whose digest is burned)
// with its purpose and the protections burn-key gives it.
struct ManifestKey {
    std::string label;
    int line = 0;
    std::string block;  // the label unless `block` is given
    std::optional<std::string> purpose;
    std::optional<std::filesystem::path> file;  // raw key data, relative to the manifest
    std::optional<std::filesystem::path> public_key_file;
    bool write_protect = true;
    bool read_protect = true;
    // `generate: true`: a key made for each board when it is provisioned, never read from a file.
    bool generate = false;
    // `escrow: FILE` beside `generate`: the certificate the key is also encrypted to.
    std::optional<std::filesystem::path> escrow;
    int escrow_line = 0;
    // The generated key while it is applied: a view of memory its owner keeps alive for as long
    // as the manifest is applied. Empty until then.
    std::span<const std::uint8_t> generated_bytes{};
    // The block a generated 512-bit key's second half goes to, fixed by provisioning (where an
    // earlier burn of the same key put it, or the block its record names); empty: the next free
    // key block, as burn-key chooses.
    std::string second_block{};
};

struct Manifest {
    std::string chip;
    int chip_line = 0;
    std::vector<ManifestValue> fields;
    std::vector<ManifestKey> keys;
    std::optional<ManifestValue> custom_mac;
};

// "-" names standard input, as it does for export-config's output; paths in such a manifest are
// relative to the current folder.
bool is_standard_input(const std::filesystem::path& manifest);
// The manifest as messages name it: its path, or "from standard input".
std::string manifest_name(const std::filesystem::path& manifest);

// Reads a manifest with the project's YAML rules (no aliases, anchors, tags, lists or keys given
// twice: any of those, or text that is not YAML, is a FatalError at its line). Every problem of
// form (unknown or missing keys, values of the wrong kind) is added to `problems`.
Manifest read_manifest(const std::filesystem::path& path, std::vector<ManifestProblem>& problems);

// The per-board values whose pool no one filled in: apply-config takes none.
std::vector<ManifestProblem> unresolved_pools(const Manifest& manifest);

}  // namespace orvex
