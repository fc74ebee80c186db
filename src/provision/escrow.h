#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "provision/generated_key.h"

// An escrow copy of a generated key: the key encrypted to a recipient's certificate as CMS
// enveloped data, so that whoever holds the certificate's private key recovers it with
// `openssl cms -decrypt -inform PEM -in blob.pem -inkey private.pem -binary`, and nobody else
// can. The content is encrypted with AES-256-CBC; an RSA recipient's key transport uses OAEP with
// SHA-256, an EC recipient's key agreement is ECDH, as OpenSSL does it.
namespace orvex::provision {

class EscrowRecipient {
  public:
    // Reads the certificate (PEM or DER) and seals a test block to it, so that a certificate that
    // cannot be read, is not a certificate or holds a key CMS cannot encrypt to is a FatalError
    // naming the file now, before anything is burned. The same file contents again in the process
    // (a station's next board) take the certificate decoded and tested then.
    static EscrowRecipient load(const std::filesystem::path& certificate);

    EscrowRecipient(EscrowRecipient&&) noexcept;
    EscrowRecipient& operator=(EscrowRecipient&&) noexcept;
    ~EscrowRecipient();

    // The key as CMS enveloped data, PEM ("-----BEGIN CMS-----").
    std::string seal(std::span<const std::uint8_t> key) const;
    const std::filesystem::path& certificate() const { return path_; }

  private:
    struct Certificate;
    EscrowRecipient(std::filesystem::path path, std::shared_ptr<const Certificate> certificate);

    std::filesystem::path path_;
    std::shared_ptr<const Certificate> certificate_;  // read only: the runs of a process share it
};

// The generated key sealed to the certificate in one step (load, then seal).
std::string escrow_pem(const GeneratedKey& key, const std::filesystem::path& certificate);

}  // namespace orvex::provision
