#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sign/key_file.h"

namespace orvex::sign {

// The digest that secure boot compares a signing key against: the SHA-256 of the public key's
// DER SubjectPublicKeyInfo, 32 bytes. The same value comes from
//   openssl pkey -pubin -in key.pem -outform DER | sha256sum          (public key file)
//   openssl pkey -in key.pem -pubout -outform DER | sha256sum         (private key file)
// The file is a PEM RSA or ECDSA (P-192, P-256, P-384) public key, or a private key whose public
// part is used. Anything else throws FatalError naming the file.
std::vector<std::uint8_t> _digest_sbv2_public_key(const std::string& path);
std::vector<std::uint8_t> _digest_sbv2_public_key(const KeyFile& file);

// The keys the digest takes, as one sentence for the help of the digest commands (made from the
// list of supported curves, without loading libcrypto).
std::string digest_key_forms();

}  // namespace orvex::sign
