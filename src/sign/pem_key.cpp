/*
 * Turns the bytes of a PEM key file into an OpenSSL key object and matches elliptic-curve keys
 * against a table of supported curves. Both file readers go through read_pem(), which runs one
 * OpenSSL parser and returns null when it finds no key, so that the caller can try another form
 * before it throws. supported_ecdsa_curve() works on a key that is already parsed.
 */
#include "sign/pem_key.h"

#include <openssl/core_names.h>

#include <array>
#include <climits>

#include "core/fatal_error.h"
#include "sign/libcrypto.h"

namespace orvex::sign {

namespace {

struct BioDeleter {
    void operator()(BIO* bio) const { libcrypto().BIO_free(bio); }
};

// Refuses every password request, so an encrypted key never makes the library prompt on the
// terminal; `asked` records that the key was encrypted.
int refuse_password(char*, int, int, void* asked) {
    *static_cast<bool*>(asked) = true;
    // A negative length tells OpenSSL that there is no password, so the parse fails.
    return -1;
}

using PemReader = decltype(Libcrypto::PEM_read_bio_PUBKEY);

// Each call reads the file from its first byte through a BIO of its own. `password_asked` is set
// to true but never reset, so it covers several attempts.
PkeyPtr read_pem(const KeyFile& file, PemReader reader, bool& password_asked) {
    // An empty file holds no key (and OpenSSL refuses a buffer of no bytes as if out of memory).
    if (file.contents.empty() || file.contents.size() > INT_MAX) return nullptr;
    const Libcrypto& crypto = libcrypto();
    // The BIO reads the file's bytes in place, so it must not outlive `file`. The length is an
    // int, hence the INT_MAX check above.
    std::unique_ptr<BIO, BioDeleter> bio(
        crypto.BIO_new_mem_buf(file.contents.data(), static_cast<int>(file.contents.size())));
    if (!bio) throw FatalError("Out of memory while reading key file '" + file.name + "'");
    PkeyPtr key(reader(bio.get(), nullptr, refuse_password, &password_asked));
    // A failed attempt leaves its reasons queued; they must not surface in a later, unrelated call.
    crypto.ERR_clear_error();
    return key;
}

[[noreturn]] void refuse_encrypted(const KeyFile& file) {
    throw FatalError("Key file '" + file.name +
                     "' holds an encrypted private key; give the key without a password");
}

struct KnownCurve {
    int nid;
    const char* name;
    std::size_t key_bytes;
};

// key_bytes is the curve's size in bits divided by 8: 384 / 8 = 48 for P-384. Error messages list
// the names in this order.
constexpr std::array<KnownCurve, 3> SUPPORTED_CURVES = {{
    {NID_X9_62_prime192v1, "P-192", 24},
    {NID_X9_62_prime256v1, "P-256", 32},
    {NID_secp384r1, "P-384", 48},
}};

}  // namespace

// Without the null check, deleting nothing could load the library.
void PkeyDeleter::operator()(EVP_PKEY* key) const {
    if (key != nullptr) libcrypto().EVP_PKEY_free(key);
}

PkeyPtr read_pem_public_key(const KeyFile& file) {
    bool password_asked = false;
    if (PkeyPtr key = read_pem(file, libcrypto().PEM_read_bio_PUBKEY, password_asked)) return key;
    if (PkeyPtr key = read_pem(file, libcrypto().PEM_read_bio_PrivateKey, password_asked)) {
        return key;
    }
    // Tested only after both attempts, since a password request in one does not rule out a key
    // found by the other.
    if (password_asked) refuse_encrypted(file);
    throw FatalError("Key file '" + file.name + "' holds no PEM public or private key");
}

PkeyPtr read_pem_private_key(const KeyFile& file) {
    bool password_asked = false;
    if (PkeyPtr key = read_pem(file, libcrypto().PEM_read_bio_PrivateKey, password_asked)) {
        return key;
    }
    if (password_asked) refuse_encrypted(file);
    throw FatalError("Key file '" + file.name + "' holds no PEM private key");
}

std::string supported_curve_names() {
    std::string names;
    for (std::size_t i = 0; i < SUPPORTED_CURVES.size(); ++i) {
        // With three curves, i = 1 adds ", " and i = 2, the last, adds " or ".
        if (i != 0) names += i + 1 == SUPPORTED_CURVES.size() ? " or " : ", ";
        names += SUPPORTED_CURVES[i].name;
    }
    return names;
}

EcdsaCurve supported_ecdsa_curve(EVP_PKEY* key, const KeyFile& file) {
    const Libcrypto& crypto = libcrypto();
    if (crypto.EVP_PKEY_get_base_id(key) != EVP_PKEY_EC) {
        const char* type = crypto.EVP_PKEY_get0_type_name(key);
        throw FatalError("Key file '" + file.name + "' holds a key of type " +
                         (type != nullptr ? type : "unknown") + ", not an ECDSA key");
    }
    std::array<char, 80> group{};
    std::size_t length = 0;
    if (crypto.EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group.data(),
                                              group.size(), &length) != 1) {
        crypto.ERR_clear_error();
        throw FatalError("Key file '" + file.name +
                         "' holds an ECDSA key without a named curve; use " +
                         supported_curve_names());
    }
    // OpenSSL reports its own names, such as prime256v1 for P-256, so curves are compared by
    // number. A name it does not know gives NID_undef, which matches no row.
    const int nid = crypto.OBJ_txt2nid(group.data());
    for (const KnownCurve& curve : SUPPORTED_CURVES) {
        if (curve.nid == nid) return {curve.name, curve.key_bytes};
    }
    throw FatalError("Key file '" + file.name + "' holds an ECDSA key on curve " + group.data() +
                     ", which is not supported; use " + supported_curve_names());
}

}  // namespace orvex::sign
