/*
 * Turns a PEM key file into an EcdsaSigningKey and exports its private number as bytes of fixed
 * width. Loading parses the PEM and determines the curve, whose byte width is kept in the key and
 * later sizes the export.
 */
#include "sign/ecdsa_signing_key.h"

#include <openssl/core_names.h>

#include "core/fatal_error.h"
#include "sign/libcrypto.h"
#include "sign/pem_key.h"

namespace orvex::sign {

EcdsaSigningKey load_ecdsa_signing_key(const std::string& path) {
    return load_ecdsa_signing_key(read_key_file(path));
}

EcdsaSigningKey load_ecdsa_signing_key(const KeyFile& file) {
    PkeyPtr key = read_pem_private_key(file);
    const EcdsaCurve curve = supported_ecdsa_curve(key.get(), file);
    // release() gives up the handle, so the shared pointer is its one owner and PkeyDeleter runs
    // once, after the last copy of the key is gone.
    return EcdsaSigningKey(std::shared_ptr<EVP_PKEY>(key.release(), PkeyDeleter()), curve.name,
                           curve.key_bytes, file.name);
}

std::vector<std::uint8_t> get_ecdsa_signing_key_raw_bytes(const EcdsaSigningKey& key) {
    if (key.get() == nullptr) {
        throw FatalError("Key file '" + key.source() + "' holds no ECDSA private key value");
    }
    const Libcrypto& crypto = libcrypto();
    // Starting from null makes OpenSSL allocate the number, which this function must then free.
    BIGNUM* scalar = nullptr;
    if (crypto.EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &scalar) != 1) {
        crypto.ERR_clear_error();
        throw FatalError("Key file '" + key.source() + "' holds no ECDSA private key value");
    }
    std::vector<std::uint8_t> raw(key.key_bytes());
    const int written = crypto.BN_bn2binpad(scalar, raw.data(), static_cast<int>(raw.size()));
    // Wipes and frees the number before the length check, so both outcomes pass through it.
    // BN_bn2binpad returns -1 when the number doesn't fit.
    crypto.BN_clear_free(scalar);
    if (written != static_cast<int>(raw.size())) {
        crypto.OPENSSL_cleanse(raw.data(), raw.size());
        throw FatalError("The private key in '" + key.source() + "' is larger than its curve " +
                         key.curve() + " allows");
    }
    return raw;
}

}  // namespace orvex::sign
