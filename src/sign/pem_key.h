#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <memory>
#include <string>

#include "sign/key_file.h"

// Parsing of PEM keys into OpenSSL key objects, shared by the digest and the ECDSA key loader.
namespace orvex::sign {

struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const;
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

// The first PEM public key of the file, or else the public part of its first PEM private key.
PkeyPtr read_pem_public_key(const KeyFile& file);

// The first PEM private key of the file. Encrypted keys are refused, never prompted for.
PkeyPtr read_pem_private_key(const KeyFile& file);

// A curve the chips verify or sign with.
struct EcdsaCurve {
    std::string name;       // "P-192", "P-256" or "P-384"
    std::size_t key_bytes;  // 24, 32 or 48
};

// The names of the supported curves: "P-192, P-256 or P-384".
std::string supported_curve_names();

// The curve of an ECDSA key; a key of another type or on another curve throws FatalError naming
// the file.
EcdsaCurve supported_ecdsa_curve(EVP_PKEY* key, const KeyFile& file);

}  // namespace orvex::sign
