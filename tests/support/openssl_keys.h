#pragma once

#include <stdlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

// A temporary directory of keys made by the openssl command line, and the values the openssl
// command line computes from them, to check the signing functions against.
class KeyDir {
  public:
    std::string path(const std::string& file) const { return dir_ + "/" + file; }

    // Runs a shell command in the directory; fails the test when it fails. Returns standard output.
    std::string run(const std::string& command) const;

    // SHA-256 of the DER public key, computed by openssl and sha256sum.
    std::vector<std::uint8_t> openssl_digest(const std::string& file, bool is_public) const;

    // The private key octets of an EC key file as openssl writes them in its SEC1 form.
    std::vector<std::uint8_t> openssl_private_octets(const std::string& file) const;

  private:
    orvex::testing::ScratchDir scratch_;
    std::string dir_ = scratch_.path().string();
};

std::vector<std::uint8_t> from_hex(const std::string& hex);

inline std::string KeyDir::run(const std::string& command) const {
    const std::string full = "cd '" + dir_ + "' && " + command;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(full.c_str(), "r"), pclose);
    if (!pipe) throw std::runtime_error("cannot run: " + command);
    std::string out;
    std::array<char, 4096> buffer;
    while (std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) {
        out.append(buffer.data(), got);
    }
    const int status = pclose(pipe.release());
    if (status != 0) throw std::runtime_error("command failed: " + command);
    return out;
}

inline std::vector<std::uint8_t> from_hex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

inline std::vector<std::uint8_t> KeyDir::openssl_digest(const std::string& file,
                                                        bool is_public) const {
    const std::string pkey =
        is_public ? "openssl pkey -pubin -in " + file : "openssl pkey -in " + file + " -pubout";
    const std::string out =
        run(pkey + " -outform DER -out " + file + ".spki && sha256sum " + file + ".spki");
    return from_hex(out.substr(0, 64));
}

inline std::vector<std::uint8_t> KeyDir::openssl_private_octets(const std::string& file) const {
    const std::string out =
        run("openssl ec -in " + file + " -outform DER -out " + file +
            ".sec1 2>/dev/null && openssl asn1parse -inform DER -in " + file + ".sec1");
    std::smatch match;
    if (!std::regex_search(out, match, std::regex(R"(OCTET STRING\s*\[HEX DUMP\]:([0-9A-F]+))"))) {
        throw std::runtime_error("no private key octets in: " + out);
    }
    return from_hex(match[1]);
}
