#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A temporary directory of keys made by the openssl command line, and the values the openssl
// command line computes from them, to check the signing functions against.
class KeyDir {
  public:
    KeyDir();
    ~KeyDir();

    std::string path(const std::string& file) const { return dir_ + "/" + file; }

    // Runs a shell command in the directory; fails the test when it fails. Returns standard output.
    std::string run(const std::string& command) const;

    // SHA-256 of the DER public key, computed by openssl and sha256sum.
    std::vector<std::uint8_t> openssl_digest(const std::string& file, bool is_public) const;

    // The private key octets of an EC key file as openssl writes them in its SEC1 form.
    std::vector<std::uint8_t> openssl_private_octets(const std::string& file) const;

  private:
    std::string dir_;
};

std::vector<std::uint8_t> from_hex(const std::string& hex);
