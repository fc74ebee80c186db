#include "sign/public_key_digest.h"

#include <map>
#include <mutex>

#include "core/fatal_error.h"
#include "sign/libcrypto.h"
#include "sign/pem_key.h"

namespace orvex::sign {

std::string digest_key_forms() {
    return "The key file may hold an RSA public key (of any length, such as RSA-3072) or an ECDSA "
           "public key (" +
           supported_curve_names() +
           ") in PEM form, or a private key of either kind, whose public part is used.";
}

std::vector<std::uint8_t> _digest_sbv2_public_key(const std::string& path) {
    return _digest_sbv2_public_key(read_key_file(path));
}

namespace {

std::vector<std::uint8_t> digest_of(const KeyFile& file) {
    const PkeyPtr key = read_pem_public_key(file);
    const Libcrypto& crypto = libcrypto();
    // Secure boot verifies RSA or ECDSA signatures only; a digest of any other key could never
    // match a signature, and the burned digest cannot be changed afterwards.
    if (crypto.EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
        supported_ecdsa_curve(key.get(), file);
    }

    unsigned char* der = nullptr;
    const int der_length = crypto.i2d_PUBKEY(key.get(), &der);
    if (der_length <= 0) {
        throw FatalError("Cannot encode the public key of key file '" + file.name + "'");
    }
    std::vector<std::uint8_t> digest(EVP_MAX_MD_SIZE);
    unsigned int digest_length = 0;
    const int hashed = crypto.EVP_Digest(der, static_cast<std::size_t>(der_length), digest.data(),
                                         &digest_length, crypto.EVP_sha256(), nullptr);
    crypto.CRYPTO_free(der, OPENSSL_FILE, OPENSSL_LINE);  // what OPENSSL_free() does
    if (hashed != 1) throw FatalError("Cannot compute the SHA-256 digest of '" + file.name + "'");
    digest.resize(digest_length);
    return digest;
}

}  // namespace

std::vector<std::uint8_t> _digest_sbv2_public_key(const KeyFile& file) {
    // A station burns the same digest on every board: each key file's contents are decoded
    // once in the process (decoding the PEM is most of the cost, under OpenSSL's own locks).
    // Never destroyed; a few entries, emptied should many different keys come.
    using Digests = std::map<std::vector<std::uint8_t>, std::vector<std::uint8_t>>;
    static auto& digests = *new Digests;
    static std::mutex lock;
    {
        std::lock_guard guard(lock);
        if (const auto it = digests.find(file.contents); it != digests.end()) return it->second;
    }
    std::vector<std::uint8_t> digest = digest_of(file);
    std::lock_guard guard(lock);
    if (digests.size() >= 64) digests.clear();
    digests.emplace(file.contents, digest);
    return digest;
}

}  // namespace orvex::sign
