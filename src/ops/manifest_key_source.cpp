/*
 * Turns the source a key entry names into text for the table and into key bytes. A generated key
 * has to have its generated_bytes filled in before key_data is called, or the call throws.
 */
#include "ops/manifest_key_source.h"

#include "core/fatal_error.h"
#include "ops/manifest_reader.h"

namespace orvex {

std::string key_source_text(const ManifestKey& key) {
    if (key.file) return ", key from " + key.file->filename().string();
    if (key.public_key_file) return ", digest of " + key.public_key_file->filename().string();
    if (key.generate) return ", generated key";
    return "";
}

std::string missing_generated_key(const ManifestKey& key) {
    if (!key.generate || !key.generated_bytes.empty()) return "";
    return "'generate: true' makes a key for each board, which needs a record of it: apply this "
           "manifest with 'provision MANIFEST --records STORE'";
}

sign::KeyFile key_data(const ManifestKey& key) {
    if (key.generate) {
        const std::string missing = missing_generated_key(key);
        if (!missing.empty()) throw FatalError(missing);
        return {"the generated key of " + key.label,
                {key.generated_bytes.begin(), key.generated_bytes.end()}};
    }
    // One of the two paths must be set: an entry that asks only for a purpose has neither, so
    // callers rule it out first.
    return sign::read_key_file((key.public_key_file ? *key.public_key_file : *key.file).string());
}

}  // namespace orvex
