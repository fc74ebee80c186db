#pragma once

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

// After pem.h, which its PEM functions need.
#include <openssl/cms.h>

// OpenSSL's libcrypto is large: loading and relocating it costs a run more than everything else
// the program does for a summary. Only key files, record hashes and escrow copies of keys need
// it, so it is loaded the first time one of them does, never at start-up. The functions called,
// with the types of OpenSSL's own declarations.
namespace orvex::sign {

struct Libcrypto {
    decltype(&::BIO_new_mem_buf) BIO_new_mem_buf;
    decltype(&::BIO_free) BIO_free;
    decltype(&::BIO_ctrl) BIO_ctrl;
    decltype(&::BIO_new) BIO_new;
    decltype(&::BIO_s_mem) BIO_s_mem;
    decltype(&::BN_bn2binpad) BN_bn2binpad;
    decltype(&::BN_clear_free) BN_clear_free;
    decltype(&::CMS_add1_recipient_cert) CMS_add1_recipient_cert;
    decltype(&::CMS_ContentInfo_free) CMS_ContentInfo_free;
    decltype(&::CMS_encrypt) CMS_encrypt;
    decltype(&::CMS_final) CMS_final;
    decltype(&::CMS_RecipientInfo_get0_pkey_ctx) CMS_RecipientInfo_get0_pkey_ctx;
    decltype(&::CRYPTO_free) CRYPTO_free;
    decltype(&::ERR_clear_error) ERR_clear_error;
    decltype(&::ERR_error_string_n) ERR_error_string_n;
    decltype(&::ERR_get_error) ERR_get_error;
    decltype(&::EVP_aes_256_cbc) EVP_aes_256_cbc;
    decltype(&::EVP_Digest) EVP_Digest;
    decltype(&::EVP_PKEY_free) EVP_PKEY_free;
    decltype(&::EVP_PKEY_get0_type_name) EVP_PKEY_get0_type_name;
    decltype(&::EVP_PKEY_get_base_id) EVP_PKEY_get_base_id;
    decltype(&::EVP_PKEY_get_bn_param) EVP_PKEY_get_bn_param;
    decltype(&::EVP_PKEY_get_utf8_string_param) EVP_PKEY_get_utf8_string_param;
    decltype(&::EVP_PKEY_CTX_set_rsa_oaep_md) EVP_PKEY_CTX_set_rsa_oaep_md;
    decltype(&::EVP_PKEY_CTX_set_rsa_padding) EVP_PKEY_CTX_set_rsa_padding;
    decltype(&::EVP_sha256) EVP_sha256;
    decltype(&::i2d_PUBKEY) i2d_PUBKEY;
    decltype(&::d2i_X509) d2i_X509;
    decltype(&::OBJ_txt2nid) OBJ_txt2nid;
    decltype(&::OPENSSL_cleanse) OPENSSL_cleanse;
    decltype(&::PEM_read_bio_PrivateKey) PEM_read_bio_PrivateKey;
    decltype(&::PEM_read_bio_PUBKEY) PEM_read_bio_PUBKEY;
    decltype(&::PEM_read_bio_X509) PEM_read_bio_X509;
    decltype(&::PEM_write_bio_CMS) PEM_write_bio_CMS;
    decltype(&::X509_free) X509_free;
    decltype(&::X509_get0_pubkey) X509_get0_pubkey;
};

// The system's libcrypto, loaded on the first call. A system without it (or with a libcrypto
// that lacks one of the functions) gets a FatalError that names the library; the next call tries
// again.
const Libcrypto& libcrypto();

// Loads the library of that name (libcrypto() uses the one the build was made against).
Libcrypto load_libcrypto(const char* library_name);

}  // namespace orvex::sign
