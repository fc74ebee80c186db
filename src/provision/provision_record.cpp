/*
 * Turns a board's identity and the result of applying a manifest into the contents of an attempt
 * record, and captures log text for it. set_burned() replaces the keys planned before the burn
 * with those the report shows as changed. LogCopy puts a tee before both log streams; the two tees
 * share one buffer, which from_line() searches.
 */
#include "provision/provision_record.h"

#include <algorithm>
#include <iostream>

#include "core/bounded_file.h"
#include "core/log.h"
#include "ops/key_blocks.h"

namespace orvex::provision {
namespace {

// The fingerprint of a key given in a file: the SHA-256 of its bytes as the file holds them
// (a digest of a public key is not a secret and has none).
std::string file_fingerprint(const ManifestKey& key) {
    if (!key.file) return "";
    BoundedFile file = read_bounded_file(key.file->string(), 1 << 16, FileKinds::regular_only);
    // A file that cannot be read gives an empty fingerprint rather than an error, so the record of
    // a finished burn can still be written.
    const std::string fingerprint = file.ok() ? sha256_hex(file.contents) : "";
    std::fill(file.contents.begin(), file.contents.end(), '\0');
    return fingerprint;
}

}  // namespace

std::string board_key(const std::string& chip_key, const commands::BoardIdentity& identity) {
    return chip_key + "/" + identity.factory_mac +
           (identity.unique_id ? "/" + *identity.unique_id : "");
}

std::vector<NamedValue> identity_fields(const commands::BoardIdentity& identity) {
    std::vector<NamedValue> fields{{"chip", identity.chip},
                                   {"revision", identity.revision},
                                   {"factory_mac", identity.factory_mac}};
    if (identity.unique_id) fields.push_back({"unique_id", *identity.unique_id});
    return fields;
}

void set_burned(AttemptRecord& record, const Manifest& manifest, const ManifestApplyResult& report,
                const BoardKeys& generated) {
    // The first record listed the keys that were to be burned; the lists are rebuilt from what the
    // report says changed.
    record.burned_fields.clear();
    record.burned_keys.clear();
    for (const PlannedEntry& entry : report.planned) {
        if (entry.unchanged) continue;
        if (entry.key_block.empty()) {
            record.burned_fields.push_back({entry.label, entry.wanted});
            continue;
        }
        const auto key = std::find_if(manifest.keys.begin(), manifest.keys.end(),
                                      [&](const ManifestKey& k) { return k.label == entry.label; });
        if (key == manifest.keys.end()) continue;
        const std::string purpose = key->purpose.value_or("");
        record.burned_keys.push_back(
            {entry.key_block, purpose,
             key->generate ? generated.fingerprint(entry.key_block) : file_fingerprint(*key)});
        // A generated 512-bit key's second block, right after it, as the first record named it.
        const std::string second = key->generate ? generated.second_block(entry.key_block) : "";
        if (!second.empty())
            record.burned_keys.push_back({second, multiblock_halves(purpose).second, ""});
    }
    // Must come after the key list is rebuilt: a key left unchanged is no longer in it and loses
    // its blob here.
    std::erase_if(record.escrow, [&](const EscrowBlob& blob) {
        return std::none_of(record.burned_keys.begin(), record.burned_keys.end(),
                            [&](const BurnedKey& k) { return k.block == blob.block; });
    });
}

// copied_ is declared last, so it is built after the streams it is given and destroyed before
// them.
LogCopy::LogCopy()
    : output_(log::output()),
      error_output_(log::error_output()),
      output_tee_(output_.rdbuf(), kept_.rdbuf()),
      error_tee_(error_output_.rdbuf(), kept_.rdbuf()),
      output_copy_(&output_tee_),
      error_copy_(&error_tee_),
      copied_(output_copy_, error_copy_) {}

LogCopy::~LogCopy() {
    output_copy_.flush();
    error_copy_.flush();
}

std::string LogCopy::from_line(const std::string& start) const {
    const std::string text = kept_.str();
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        if (text.compare(at, start.size(), start) == 0) return text.substr(at);
        // Without this break, npos + 1 would wrap to 0 and the search would start over. With
        // "a\nbc" and start "bc", `at` goes from 0 to 2 and matches.
        if (text.find('\n', at) == std::string::npos) break;
    }
    return "";
}

int LogCopy::Tee::overflow(int c) {
    // eof here means there is no character to write, so a value other than eof is returned to
    // report success.
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    a_->sputc(static_cast<char>(c));
    b_->sputc(static_cast<char>(c));
    return c;
}

std::streamsize LogCopy::Tee::xsputn(const char* s, std::streamsize n) {
    a_->sputn(s, n);
    b_->sputn(s, n);
    return n;
}

int LogCopy::Tee::sync() {
    // Only the real output needs flushing; the kept copy is in memory.
    return a_->pubsync();
}

}  // namespace orvex::provision
