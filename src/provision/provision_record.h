#pragma once

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/log.h"
#include "ops/apply_config.h"
#include "ops/identify.h"
#include "ops/manifest_reader.h"
#include "provision/attempt_record.h"
#include "provision/provision_keys.h"

// How a provisioning attempt becomes a record: the board's identity as the store knows it, and
// what the manifest's application burned (fields with their values; keys by block, purpose and
// fingerprint, never their bytes).
namespace orvex::provision {

// The text the store knows the board by: chip family, factory MAC and, where the chip has one,
// its unique id ("sorvin/60:55:f9:a0:01:02/0f1e...").
std::string board_key(const std::string& chip_key, const commands::BoardIdentity& identity);
// The fields the identity is made of, with their values.
std::vector<NamedValue> identity_fields(const commands::BoardIdentity& identity);

// The entries the burn changed, into the record: fields with their values, keys by block,
// purpose and fingerprint (a generated key's from `generated`, a key file's of its bytes), and
// the escrow blobs of those keys only.
void set_burned(AttemptRecord& record, const Manifest& manifest, const ManifestApplyResult& report,
                const BoardKeys& generated);

// While alive, what the program writes to its output and error output is also kept (the
// problems of a refused manifest, the account of a burn that failed: for the record).
class LogCopy {
  public:
    LogCopy();
    ~LogCopy();
    LogCopy(const LogCopy&) = delete;
    LogCopy& operator=(const LogCopy&) = delete;

    // What was written from the first line that begins with `start` on; empty when none did.
    std::string from_line(const std::string& start) const;

  private:
    class Tee : public std::streambuf {
      public:
        Tee(std::streambuf* a, std::streambuf* b) : a_(a), b_(b) {}

      protected:
        int overflow(int c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        int sync() override;

      private:
        std::streambuf* a_;
        std::streambuf* b_;
    };
    std::ostream& output_;
    std::ostream& error_output_;
    std::ostringstream kept_;
    Tee output_tee_;
    Tee error_tee_;
    std::ostream output_copy_;
    std::ostream error_copy_;
    // This thread's lines only: the runs of a station's other ports keep theirs.
    log::ThreadOutput copied_;
};

}  // namespace orvex::provision
