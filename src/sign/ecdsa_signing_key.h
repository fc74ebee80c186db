#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sign/key_file.h"

namespace orvex::sign {

// An ECDSA private key on one of the curves the chips sign with (P-192, P-256, P-384).
class EcdsaSigningKey {
  public:
    EcdsaSigningKey(std::shared_ptr<EVP_PKEY> key, std::string curve, std::size_t key_bytes,
                    std::string source)
        : key_(std::move(key)),
          curve_(std::move(curve)),
          key_bytes_(key_bytes),
          source_(std::move(source)) {}

    const std::string& curve() const { return curve_; }    // "P-192", "P-256" or "P-384"
    std::size_t key_bytes() const { return key_bytes_; }   // 24, 32 or 48
    const std::string& source() const { return source_; }  // name of the file it came from
    EVP_PKEY* get() const { return key_.get(); }

  private:
    std::shared_ptr<EVP_PKEY> key_;
    std::string curve_;
    std::size_t key_bytes_;
    std::string source_;
};

// Loads a PEM ECDSA private key (SEC1 "EC PRIVATE KEY" or PKCS#8 "PRIVATE KEY", unencrypted).
// Other files, key types and curves throw FatalError naming the file.
EcdsaSigningKey load_ecdsa_signing_key(const std::string& path);
EcdsaSigningKey load_ecdsa_signing_key(const KeyFile& file);

// The private key as a big-endian number of exactly key.key_bytes() bytes (24, 32 or 48), padded
// with leading zero bytes.
std::vector<std::uint8_t> get_ecdsa_signing_key_raw_bytes(const EcdsaSigningKey& key);

}  // namespace orvex::sign
