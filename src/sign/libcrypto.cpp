/*
 * Opens OpenSSL's libcrypto at run time and fills a table of function pointers from it.
 * load_libcrypto() opens the library and passes each name to resolve(); a library that does not
 * open, or that lacks a name, ends in cannot_load(), which throws. libcrypto() keeps the table of
 * the first successful load and gives that same table to later callers.
 */
#include "sign/libcrypto.h"

#include <dlfcn.h>

#include <string>

#include "core/fatal_error.h"

namespace orvex::sign {
namespace {

[[noreturn]] void cannot_load(const char* library_name, const std::string& reason) {
    throw FatalError(std::string("Key files are read with OpenSSL's ") + library_name +
                     ", which cannot be loaded: " + reason +
                     ". Install OpenSSL's library (Debian package libssl3).");
}

// The cast to the member's type is unchecked, so `name` and `function` must stand for the same
// function; ORVEX_RESOLVE makes both from one word.
template <typename Function>
void resolve(void* library, const char* library_name, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) cannot_load(library_name, std::string("it has no ") + name);
}

}  // namespace

Libcrypto load_libcrypto(const char* library_name) {
    // Never closed: OpenSSL keeps state of its own until the process ends.
    void* library = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // dlerror() forgets its message once read, so it is called once and the result kept.
        const char* reason = dlerror();
        cannot_load(library_name, reason != nullptr ? reason : "unknown reason");
    }
    // A member without an ORVEX_RESOLVE line below would stay null from this initialisation and
    // crash at its first call.
    Libcrypto lib{};
#define ORVEX_RESOLVE(name) resolve(library, library_name, #name, lib.name)
    ORVEX_RESOLVE(BIO_new_mem_buf);
    ORVEX_RESOLVE(BIO_free);
    ORVEX_RESOLVE(BIO_ctrl);
    ORVEX_RESOLVE(BIO_new);
    ORVEX_RESOLVE(BIO_s_mem);
    ORVEX_RESOLVE(BN_bn2binpad);
    ORVEX_RESOLVE(BN_clear_free);
    ORVEX_RESOLVE(CMS_add1_recipient_cert);
    ORVEX_RESOLVE(CMS_ContentInfo_free);
    ORVEX_RESOLVE(CMS_encrypt);
    ORVEX_RESOLVE(CMS_final);
    ORVEX_RESOLVE(CMS_RecipientInfo_get0_pkey_ctx);
    ORVEX_RESOLVE(CRYPTO_free);
    ORVEX_RESOLVE(ERR_clear_error);
    ORVEX_RESOLVE(ERR_error_string_n);
    ORVEX_RESOLVE(ERR_get_error);
    ORVEX_RESOLVE(EVP_aes_256_cbc);
    ORVEX_RESOLVE(EVP_Digest);
    ORVEX_RESOLVE(EVP_PKEY_free);
    ORVEX_RESOLVE(EVP_PKEY_get0_type_name);
    ORVEX_RESOLVE(EVP_PKEY_get_base_id);
    ORVEX_RESOLVE(EVP_PKEY_get_bn_param);
    ORVEX_RESOLVE(EVP_PKEY_get_utf8_string_param);
    ORVEX_RESOLVE(EVP_PKEY_CTX_set_rsa_oaep_md);
    ORVEX_RESOLVE(EVP_PKEY_CTX_set_rsa_padding);
    ORVEX_RESOLVE(EVP_sha256);
    ORVEX_RESOLVE(i2d_PUBKEY);
    ORVEX_RESOLVE(d2i_X509);
    ORVEX_RESOLVE(OBJ_txt2nid);
    ORVEX_RESOLVE(OPENSSL_cleanse);
    ORVEX_RESOLVE(PEM_read_bio_PrivateKey);
    ORVEX_RESOLVE(PEM_read_bio_PUBKEY);
    ORVEX_RESOLVE(PEM_read_bio_X509);
    ORVEX_RESOLVE(PEM_write_bio_CMS);
    ORVEX_RESOLVE(X509_free);
    ORVEX_RESOLVE(X509_get0_pubkey);
#undef ORVEX_RESOLVE
    return lib;
}

// Concurrent first callers wait for one load. A throw leaves the static uninitialised, which is
// what lets the next call retry.
const Libcrypto& libcrypto() {
    // The library the build was made against: the same major version, so the same interface.
    static const Libcrypto loaded = load_libcrypto(ORVEX_LIBCRYPTO_SONAME);
    return loaded;
}

}  // namespace orvex::sign
