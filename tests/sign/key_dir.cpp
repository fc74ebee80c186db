/*
 * Runs shell commands in a fresh temporary directory, so that keys and expected values come from
 * the openssl command line and not from the code under test. The two openssl methods build a
 * command, pass it to run() and cut hex digits out of its output for from_hex(). The files they
 * write stay until the destructor removes the directory.
 */
#include "key_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>

KeyDir::KeyDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex-sign-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temp dir");
    dir_ = pattern;
}

KeyDir::~KeyDir() {
    std::filesystem::remove_all(dir_);
}

std::string KeyDir::run(const std::string& command) const {
    const std::string full = "cd '" + dir_ + "' && " + command;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(full.c_str(), "r"), pclose);
    if (!pipe) throw std::runtime_error("cannot run: " + command);
    std::string out;
    std::array<char, 4096> buffer;
    while (std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) {
        out.append(buffer.data(), got);
    }
    // release() keeps the deleter from closing the pipe a second time; the explicit call is needed
    // for the exit status.
    const int status = pclose(pipe.release());
    if (status != 0) throw std::runtime_error("command failed: " + command);
    return out;
}

std::vector<std::uint8_t> from_hex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    // Two digits make a byte, so "0102" gives 1 and 2. An odd last digit is ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::vector<std::uint8_t> KeyDir::openssl_digest(const std::string& file, bool is_public) const {
    const std::string pkey =
        is_public ? "openssl pkey -pubin -in " + file : "openssl pkey -in " + file + " -pubout";
    const std::string out =
        run(pkey + " -outform DER -out " + file + ".spki && sha256sum " + file + ".spki");
    // sha256sum prints 64 hex digits and then the file name.
    return from_hex(out.substr(0, 64));
}

std::vector<std::uint8_t> KeyDir::openssl_private_octets(const std::string& file) const {
    const std::string out =
        run("openssl ec -in " + file + " -outform DER -out " + file +
            ".sec1 2>/dev/null && openssl asn1parse -inform DER -in " + file + ".sec1");
    std::smatch match;
    if (!std::regex_search(out, match, std::regex(R"(OCTET STRING\s*\[HEX DUMP\]:([0-9A-F]+))"))) {
        throw std::runtime_error("no private key octets in: " + out);
    }
    return from_hex(match[1]);
}
