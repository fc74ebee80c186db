/*
 * Reads a size-bounded YAML file or standard input, parses it into a tree and walks that tree to
 * fill a Manifest. An unreadable file ends the call with a FatalError, while mistakes of form go
 * to the caller's problem list and the walk goes on, so one run can report several. The returned
 * manifest may therefore be partial, and callers have to look at the problem list before relying
 * on it.
 */
#include "ops/manifest_reader.h"

#include "core/bounded_file.h"
#include "core/fatal_error.h"
#include "efuse/definitions/yaml_document.h"

namespace orvex {
namespace {

// A manifest is a few kilobytes; the bound keeps a wrong file from being read whole.
constexpr std::size_t kMaxManifestBytes = 1 << 20;

// Walks one parsed document. It holds the problem list by reference, so the list must outlive the
// reader. The value helpers report a mistake themselves and return an empty optional, so their
// callers just skip the item or keep a default.
class Reader {
  public:
    Reader(std::filesystem::path folder, std::vector<ManifestProblem>& problems)
        : folder_(std::move(folder)), problems_(problems) {}

    Manifest read(const YamlNode& root) {
        Manifest manifest;
        if (!root.is_mapping()) {
            problem(root.line,
                    "a manifest is a mapping with 'chip' and 'fields', 'keys' or "
                    "'custom_mac'");
            return manifest;
        }
        bool has_chip = false;
        for (const YamlEntry& entry : root.entries) {
            if (entry.key == "chip") {
                // Set before the value is checked: a 'chip' key with a bad value gives one problem
                // at its own line and not the missing-chip problem as well.
                has_chip = true;
                manifest.chip_line = entry.line;
                if (auto text = scalar(entry, "the chip family")) manifest.chip = *text;
            } else if (entry.key == "fields") {
                for (const YamlEntry& field : mapping(entry)) {
                    if (auto value = value_or_pool(field, "a value")) {
                        manifest.fields.push_back(std::move(*value));
                    }
                }
            } else if (entry.key == "keys") {
                for (const YamlEntry& key : mapping(entry)) read_key(key, manifest.keys);
            } else if (entry.key == "custom_mac") {
                manifest.custom_mac = value_or_pool(entry, "a MAC address");
            } else {
                problem(entry.line, "unknown key '" + entry.key +
                                        "' (a manifest has 'chip', 'fields', 'keys' and "
                                        "'custom_mac')");
            }
        }
        if (!has_chip) problem(0, "the chip family is missing ('chip: <key>')");
        return manifest;
    }

  private:
    void problem(int line, const std::string& text) { problems_.push_back({line, text}); }

    std::optional<std::string> scalar(const YamlEntry& entry, const std::string& what) {
        if (entry.value.is_scalar()) return entry.value.text;
        problem(entry.line, "'" + entry.key + "' needs " + what);
        return std::nullopt;
    }

    // A value, or `{pool: NAME}`: the next value of a pool of the record store, for each board.
    std::optional<ManifestValue> value_or_pool(const YamlEntry& entry, const std::string& what) {
        if (!entry.value.is_mapping()) {
            auto text = scalar(entry, what + " or {pool: NAME}");
            if (!text) return std::nullopt;
            return ManifestValue{entry.key, entry.line, *text};
        }
        std::optional<ManifestValue> value;
        for (const YamlEntry& item : entry.value.entries) {
            if (item.key != "pool") {
                problem(item.line, "unknown key '" + item.key + "' in '" + entry.key +
                                       "' (a per-board value is {pool: NAME})");
            } else if (auto name = scalar(item, "the name of a pool")) {
                // The value text stays empty and the pool holds the name. unresolved_pools later
                // recognises such an entry by its pool, not by the empty text.
                value = ManifestValue{entry.key, entry.line, "", *name};
            }
        }
        // An empty mapping gives the loop nothing to report, so it is reported here; a mapping
        // with wrong items already has its problems.
        if (!value && entry.value.entries.empty()) {
            problem(entry.line, "'" + entry.key + "' needs " + what + " or {pool: NAME}");
        }
        return value;
    }

    const std::vector<YamlEntry>& mapping(const YamlEntry& entry) {
        // Static because the function returns a reference, which must stay valid after the return.
        static const std::vector<YamlEntry> none;
        if (entry.value.is_mapping()) return entry.value.entries;
        // A key with nothing after it is null and counts as an empty section, not as a problem.
        if (!entry.value.is_null()) problem(entry.line, "'" + entry.key + "' must be a mapping");
        return none;
    }

    std::optional<bool> flag(const YamlEntry& entry) {
        // A quoted "true" is text rather than a flag and is refused, as are other spellings such
        // as yes or True.
        if (entry.value.is_scalar() && !entry.value.quoted) {
            if (entry.value.text == "true") return true;
            if (entry.value.text == "false") return false;
        }
        problem(entry.line, "'" + entry.key + "' must be true or false");
        return std::nullopt;
    }

    void read_key(const YamlEntry& entry, std::vector<ManifestKey>& keys) {
        ManifestKey key;
        // The label doubles as the block name until a 'block' item replaces it: entry A with
        // 'block: B' ends with label A and block B.
        key.label = key.block = entry.key;
        key.line = entry.line;
        // Null passes, so an entry with no items is kept with its defaults.
        if (!entry.value.is_mapping() && !entry.value.is_null()) {
            problem(entry.line, "the key entry '" + entry.key + "' must be a mapping");
            return;
        }
        for (const YamlEntry& item : entry.value.entries) {
            if (item.key == "block") {
                if (auto text = scalar(item, "a block name")) key.block = *text;
            } else if (item.key == "purpose") {
                key.purpose = scalar(item, "a key purpose");
            } else if (item.key == "file") {
                // Joining with an absolute path drops the folder: from folder /m, k.bin becomes
                // /m/k.bin, while /x/k.bin stays /x/k.bin.
                if (auto text = scalar(item, "a key file")) key.file = folder_ / *text;
            } else if (item.key == "public_key_file") {
                if (auto text = scalar(item, "a public key file"))
                    key.public_key_file = folder_ / *text;
            } else if (item.key == "write_protect") {
                // A malformed flag falls back to true, so the protection stays on beside the
                // reported problem.
                key.write_protect = flag(item).value_or(true);
            } else if (item.key == "read_protect") {
                key.read_protect = flag(item).value_or(true);
            } else if (item.key == "generate") {
                key.generate = flag(item).value_or(false);
            } else if (item.key == "escrow") {
                // The line is stored even when the value is refused, because a nonzero escrow_line
                // is how the check after the loop knows that 'escrow' was given.
                key.escrow_line = item.line;
                if (auto text = scalar(item, "a certificate file")) key.escrow = folder_ / *text;
            } else {
                problem(item.line, "unknown key '" + item.key + "' in the key entry '" + entry.key +
                                       "' (it takes 'block', 'purpose', 'file', "
                                       "'public_key_file', 'generate', 'escrow', "
                                       "'write_protect' and 'read_protect')");
            }
        }
        // 'file' with 'generate: true' gives 1 + 0 + 1 = 2 and is a problem; with 'generate:
        // false' the sum is 1. A sum of 0 passes, as for an entry with just a purpose.
        const int sources =
            int(key.file.has_value()) + int(key.public_key_file.has_value()) + int(key.generate);
        if (sources > 1) {
            problem(entry.line, "the key entry '" + entry.key +
                                    "' gives more than one of 'file', 'public_key_file' and "
                                    "'generate: true'; give one");
        }
        if (key.escrow_line != 0 && !key.generate) {
            problem(key.escrow_line, "'escrow' in the key entry '" + entry.key +
                                         "' goes only with 'generate: true'");
        }
        keys.push_back(std::move(key));
    }

    std::filesystem::path folder_;
    std::vector<ManifestProblem>& problems_;
};

}  // namespace

bool is_standard_input(const std::filesystem::path& manifest) {
    return manifest == "-";
}

std::string manifest_name(const std::filesystem::path& manifest) {
    return is_standard_input(manifest) ? "from standard input" : manifest.string();
}

Manifest read_manifest(const std::filesystem::path& path, std::vector<ManifestProblem>& problems) {
    const bool from_input = is_standard_input(path);
    // Standard input may be a pipe or a terminal, so any kind of file is accepted for it, while a
    // named path must be a regular file. The size bound is the same for both.
    BoundedFile file =
        from_input ? read_bounded_file("/dev/stdin", kMaxManifestBytes, FileKinds::any)
                   : read_bounded_file(path.string(), kMaxManifestBytes, FileKinds::regular_only);
    if (!file.ok())
        throw FatalError("Cannot read the manifest " + manifest_name(path) + ": " + file.error);
    const YamlNode root = parse_yaml(file.contents, from_input ? "standard input" : path.string());
    // path("-").parent_path() is empty: the paths inside are relative to the current folder.
    return Reader(path.parent_path(), problems).read(root);
}

std::vector<ManifestProblem> unresolved_pools(const Manifest& manifest) {
    std::vector<ManifestProblem> problems;
    auto check = [&problems](const ManifestValue& value) {
        // The pool alone decides: a value whose pool is still set is a problem even if its text
        // has been filled in, so whoever fills it in must also reset the pool.
        if (!value.pool) return;
        problems.push_back({value.line, value.name + ": a value of the pool '" + *value.pool +
                                            "' is given to each board by 'provision --records "
                                            "STORE', not by apply-config"});
    };
    for (const ManifestValue& value : manifest.fields) check(value);
    if (manifest.custom_mac) check(*manifest.custom_mac);
    return problems;
}

}  // namespace orvex
