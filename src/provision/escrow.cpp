/*
 * Encrypts generated keys to an X.509 certificate as CMS data in PEM form. Loading decodes the
 * certificate and runs one real seal with it, so a certificate that loads has already been through
 * the path a key will take. Decoded certificates are shared through a process-wide table keyed by
 * file contents, and a mutex guards that table but not the decoding. Failures end in a FatalError
 * that names the certificate's path.
 */
#include "provision/escrow.h"

#include <array>
#include <map>
#include <mutex>

#include "core/bounded_file.h"
#include "core/fatal_error.h"
#include "sign/libcrypto.h"

namespace orvex::provision {
namespace {

// A certificate is a few kilobytes; the bound keeps a wrong path from being read whole.
constexpr std::size_t kMaxCertificateBytes = 1 << 20;

// OpenSSL's reason for the last failure, or `fallback` when it gives none.
std::string openssl_reason(const sign::Libcrypto& crypto, const std::string& fallback) {
    // ERR_get_error takes the oldest entry of the thread's queue, so callers empty the queue
    // before they start; otherwise an earlier, unrelated error would be given as the reason.
    const unsigned long code = crypto.ERR_get_error();
    crypto.ERR_clear_error();
    if (code == 0) return fallback;
    std::array<char, 256> text{};
    crypto.ERR_error_string_n(code, text.data(), text.size());
    return text.data();
}

[[noreturn]] void unusable(const std::filesystem::path& path, const std::string& reason) {
    throw FatalError("Cannot use the escrow certificate '" + path.string() + "': " + reason);
}

}  // namespace

// Owns the X509 and frees it with the last recipient or table entry that shares it.
struct EscrowRecipient::Certificate {
    X509* x509 = nullptr;
    ~Certificate() {
        if (x509 != nullptr) sign::libcrypto().X509_free(x509);
    }
};

EscrowRecipient::EscrowRecipient(std::filesystem::path path,
                                 std::shared_ptr<const Certificate> certificate)
    : path_(std::move(path)), certificate_(std::move(certificate)) {}
EscrowRecipient::EscrowRecipient(EscrowRecipient&&) noexcept = default;
EscrowRecipient& EscrowRecipient::operator=(EscrowRecipient&&) noexcept = default;
EscrowRecipient::~EscrowRecipient() = default;

EscrowRecipient EscrowRecipient::load(const std::filesystem::path& path) {
    const BoundedFile file =
        read_bounded_file(path.string(), kMaxCertificateBytes, FileKinds::regular_only);
    if (!file.ok()) unusable(path, file.error);
    // Never destroyed; a few entries, emptied should many different certificates come.
    using Tested = std::map<std::string, std::shared_ptr<const Certificate>>;
    // Keyed by the contents and not the path, so a certificate replaced under the same name is
    // decoded and tested afresh.
    static auto& tested = *new Tested;
    static std::mutex lock;
    {
        std::lock_guard guard(lock);
        if (const auto it = tested.find(file.contents); it != tested.end())
            return EscrowRecipient(path, it->second);
    }
    const sign::Libcrypto& crypto = sign::libcrypto();
    crypto.ERR_clear_error();
    auto certificate = std::make_unique<Certificate>();
    // The size limit of 1 << 20, or 1048576 bytes, keeps the length well within an int.
    BIO* in = crypto.BIO_new_mem_buf(file.contents.data(), static_cast<int>(file.contents.size()));
    if (in == nullptr) unusable(path, "no memory");
    certificate->x509 = crypto.PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
    crypto.BIO_free(in);
    // PEM is tried first, then DER. d2i_X509 moves the pointer it is given, so it gets one of its
    // own.
    if (certificate->x509 == nullptr) {
        const auto* der = reinterpret_cast<const unsigned char*>(file.contents.data());
        certificate->x509 = crypto.d2i_X509(nullptr, &der, static_cast<long>(file.contents.size()));
    }
    crypto.ERR_clear_error();
    if (certificate->x509 == nullptr) unusable(path, "it is not an X.509 certificate (PEM or DER)");
    const std::shared_ptr<const Certificate> shared = std::move(certificate);
    EscrowRecipient recipient(path, shared);
    const std::array<std::uint8_t, 32> test_block{};
    // The result is dropped; what counts is that seal throws for an unusable key, before the
    // certificate enters the table.
    recipient.seal(test_block);
    std::lock_guard guard(lock);
    // Recipients in use hold their own share of a certificate, so emptying the table takes nothing
    // from them. If another thread stored the same contents meanwhile, emplace keeps that entry.
    if (tested.size() >= 64) tested.clear();
    tested.emplace(file.contents, shared);
    return recipient;
}

// Builds the CMS structure in stages: an empty envelope, the recipient, the padding for RSA, then
// the content. Changes no member, so recipients sharing a certificate can each call it.
std::string EscrowRecipient::seal(std::span<const std::uint8_t> key) const {
    const sign::Libcrypto& crypto = sign::libcrypto();
    crypto.ERR_clear_error();
    X509* x509 = certificate_->x509;
    EVP_PKEY* public_key = crypto.X509_get0_pubkey(x509);
    if (public_key == nullptr)
        unusable(path_, openssl_reason(crypto, "its public key cannot be read"));
    const bool rsa = crypto.EVP_PKEY_get_base_id(public_key) == EVP_PKEY_RSA;

    // CMS_PARTIAL leaves the structure open, so the recipient and its padding can be set before
    // CMS_final encrypts; CMS_BINARY keeps the key bytes from being translated as text.
    CMS_ContentInfo* cms =
        crypto.CMS_encrypt(nullptr, nullptr, crypto.EVP_aes_256_cbc(), CMS_BINARY | CMS_PARTIAL);
    if (cms == nullptr) unusable(path_, openssl_reason(crypto, "CMS enveloped data failed"));
    // The calls below can throw at several points, and this frees the structure on each of those
    // ways out. The recipient info and its context belong to the structure and are not freed
    // separately.
    struct CmsOwner {
        CMS_ContentInfo* cms;
        ~CmsOwner() { sign::libcrypto().CMS_ContentInfo_free(cms); }
    } owner{cms};
    // RSA keys get OAEP instead of the PKCS #1 v1.5 transport OpenSSL uses by default.
    CMS_RecipientInfo* info = crypto.CMS_add1_recipient_cert(cms, x509, rsa ? CMS_KEY_PARAM : 0);
    if (info == nullptr) {
        unusable(path_, openssl_reason(crypto, "its key cannot receive CMS enveloped data"));
    }
    // The context exists only because CMS_KEY_PARAM was passed above, and the padding must be set
    // before CMS_final encrypts the content key.
    if (rsa) {
        EVP_PKEY_CTX* context = crypto.CMS_RecipientInfo_get0_pkey_ctx(info);
        if (context == nullptr ||
            crypto.EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING) <= 0 ||
            crypto.EVP_PKEY_CTX_set_rsa_oaep_md(context, crypto.EVP_sha256()) <= 0) {
            unusable(path_, openssl_reason(crypto, "its RSA key does not take OAEP"));
        }
    }
    BIO* in = crypto.BIO_new_mem_buf(key.data(), static_cast<int>(key.size()));
    if (in == nullptr) unusable(path_, "no memory");
    const int sealed = crypto.CMS_final(cms, in, nullptr, CMS_BINARY);
    // Freed before the result is looked at, because unusable throws.
    crypto.BIO_free(in);
    if (sealed != 1) unusable(path_, openssl_reason(crypto, "encrypting to its key failed"));

    BIO* out = crypto.BIO_new(crypto.BIO_s_mem());
    if (out == nullptr) unusable(path_, "no memory");
    std::string pem;
    if (crypto.PEM_write_bio_CMS(out, cms) == 1) {
        char* text = nullptr;
        // The pointer leads into the BIO's own memory, so the text is copied before the BIO is
        // freed.
        const long length = crypto.BIO_ctrl(out, BIO_CTRL_INFO, 0, &text);
        if (text != nullptr && length > 0) pem.assign(text, static_cast<std::size_t>(length));
    }
    crypto.BIO_free(out);
    if (pem.empty()) unusable(path_, openssl_reason(crypto, "writing the CMS data failed"));
    return pem;
}

std::string escrow_pem(const GeneratedKey& key, const std::filesystem::path& certificate) {
    return EscrowRecipient::load(certificate).seal(key.bytes());
}

}  // namespace orvex::provision
