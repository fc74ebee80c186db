#pragma once

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

// OpenSSL's libcrypto is large: loading and relocating it costs a run more than everything else
// the program does for a summary. Only key files need it, so it is loaded the first time a key
// file is read, never at start-up. The functions the signing layer calls, with the types of
// OpenSSL's own declarations.
namespace orvex::sign {

struct Libcrypto {
    decltype(&::BIO_new_mem_buf) BIO_new_mem_buf;
    decltype(&::BIO_free) BIO_free;
    decltype(&::BN_bn2binpad) BN_bn2binpad;
    decltype(&::BN_clear_free) BN_clear_free;
    decltype(&::CRYPTO_free) CRYPTO_free;
    decltype(&::ERR_clear_error) ERR_clear_error;
    decltype(&::EVP_Digest) EVP_Digest;
    decltype(&::EVP_PKEY_free) EVP_PKEY_free;
    decltype(&::EVP_PKEY_get0_type_name) EVP_PKEY_get0_type_name;
    decltype(&::EVP_PKEY_get_base_id) EVP_PKEY_get_base_id;
    decltype(&::EVP_PKEY_get_bn_param) EVP_PKEY_get_bn_param;
    decltype(&::EVP_PKEY_get_utf8_string_param) EVP_PKEY_get_utf8_string_param;
    decltype(&::EVP_sha256) EVP_sha256;
    decltype(&::i2d_PUBKEY) i2d_PUBKEY;
    decltype(&::OBJ_txt2nid) OBJ_txt2nid;
    decltype(&::OPENSSL_cleanse) OPENSSL_cleanse;
    decltype(&::PEM_read_bio_PrivateKey) PEM_read_bio_PrivateKey;
    decltype(&::PEM_read_bio_PUBKEY) PEM_read_bio_PUBKEY;
};

// The system's libcrypto, loaded on the first call. A system without it (or with a libcrypto
// that lacks one of the functions) gets a FatalError that names the library; the next call tries
// again.
const Libcrypto& libcrypto();

// Loads the library of that name (libcrypto() uses the one the build was made against).
Libcrypto load_libcrypto(const char* library_name);

}  // namespace orvex::sign
