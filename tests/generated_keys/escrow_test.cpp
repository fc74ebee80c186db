/*
 * Encrypts freshly generated keys to throwaway certificates and lets the openssl command play the
 * recipient, so a separate program judges the blob. Every test owns a KeyDir, where make_recipient
 * leaves NAME_cert.pem and NAME_key.pem; escrow_pem reads the certificate, and decrypted feeds the
 * blob back through the private key. Commands run inside that folder, so they use bare file names
 * while the C++ helpers go through dir.path. The remaining tests check that a wrong key recovers
 * nothing, and how certificate files are read, read again after a change, and refused.
 */
#include "provision/escrow.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "support/openssl_keys.h"

namespace orvex::provision {
namespace {

// A recipient: a self-signed certificate and its private key, made by the openssl command.
void make_recipient(const KeyDir& dir, const std::string& name, const std::string& algorithm) {
    // The algorithm is pasted in unquoted, so it may bring further options: "ec -pkeyopt
    // ec_paramgen_curve:prime256v1" selects both the key type and its curve. With -nodes the
    // private key is stored without a passphrase, so that no later command stops to ask for one.
    dir.run("openssl req -x509 -newkey " + algorithm + " -nodes -keyout " + name +
            "_key.pem -out " + name + "_cert.pem -subj /CN=" + name + " -days 30 2>/dev/null");
}

void write_file(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // a following command opens it.
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which never equals a generated key.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What `openssl cms -decrypt` recovers from the blob with the recipient's private key.
std::vector<std::uint8_t> decrypted(const KeyDir& dir, const std::string& blob,
                                    const std::string& recipient) {
    // The blob stays behind as blob.pem after the call, and the next call in the same folder
    // overwrites it.
    write_file(dir.path("blob.pem"), blob);
    dir.run("openssl cms -decrypt -binary -inform PEM -in blob.pem -inkey " + recipient +
            "_key.pem -out plain.bin");
    return read_bytes(dir.path("plain.bin"));
}

TEST(Escrow, TheRecipientsPrivateKeyRecoversTheKey) {
    const KeyDir dir;
    make_recipient(dir, "rsa", "rsa:3072");
    make_recipient(dir, "ec", "ec -pkeyopt ec_paramgen_curve:prime256v1");
    const GeneratedKey key = GeneratedKey::generate(64);
    const std::vector<std::uint8_t> bytes(key.bytes().begin(), key.bytes().end());
    // The two recipients take different routes in CMS: the content key is encrypted directly to an
    // RSA key, but wrapped under an agreed secret for an EC key.
    for (const std::string name : {"rsa", "ec"}) {
        SCOPED_TRACE(name);
        const std::string blob = escrow_pem(key, dir.path(name + "_cert.pem"));
        EXPECT_TRUE(blob.starts_with("-----BEGIN CMS-----\n")) << blob;
        EXPECT_EQ(decrypted(dir, blob, name), bytes);
        // This reads the blob.pem that decrypted has just written, so it must come after that
        // call.
        const std::string form = dir.run("openssl cms -cmsout -print -inform PEM -in blob.pem");
        EXPECT_NE(form.find("contentType: pkcs7-envelopedData"), std::string::npos) << form;
        EXPECT_NE(form.find("aes-256-cbc"), std::string::npos) << form;
        // OAEP is an RSA padding, so the EC recipient's structure has none to look for.
        if (name == "rsa") {
            EXPECT_NE(form.find("rsaesOaep"), std::string::npos) << form;
        }
    }
}

TEST(Escrow, NobodyElseRecoversIt) {
    const KeyDir dir;
    make_recipient(dir, "owner", "rsa:2048");
    make_recipient(dir, "other", "rsa:2048");
    const GeneratedKey key = GeneratedKey::generate(32);
    write_file(dir.path("blob.pem"), escrow_pem(key, dir.path("owner_cert.pem")));
    const std::vector<std::uint8_t> bytes(key.bytes().begin(), key.bytes().end());
    // Another key gets nothing, or bytes that are not the key: RSA decryption with a wrong key
    // yields a random content key, and about one time in 256 its padding passes as valid.
    bool recovered = false;
    try {
        // The decrypt command is spelled out here because it may fail: run then throws, and
        // recovered stays false.
        dir.run(
            "openssl cms -decrypt -binary -inform PEM -in blob.pem -inkey "
            "other_key.pem -out plain.bin 2>/dev/null");
        recovered = read_bytes(dir.path("plain.bin")) == bytes;
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(recovered);
    // The blob does not hold the key in the clear.
    const std::vector<std::uint8_t> der = [&] {
        // The search needs the DER form: PEM is base64 text, in which the raw key bytes would not
        // be found even if the blob held them.
        dir.run("openssl cms -cmsout -inform PEM -in blob.pem -outform DER -out blob.der");
        return read_bytes(dir.path("blob.der"));
    }();
    EXPECT_EQ(std::search(der.begin(), der.end(), bytes.begin(), bytes.end()), der.end());
}

TEST(Escrow, ACertificateInDerFormIsTaken) {
    const KeyDir dir;
    make_recipient(dir, "rsa", "rsa:2048");
    dir.run("openssl x509 -in rsa_cert.pem -outform DER -out rsa_cert.der");
    const GeneratedKey key = GeneratedKey::generate(32);
    const std::string blob = escrow_pem(key, dir.path("rsa_cert.der"));
    EXPECT_EQ(decrypted(dir, blob, "rsa"),
              std::vector<std::uint8_t>(key.bytes().begin(), key.bytes().end()));
}

TEST(Escrow, ACertificateFileThatChangesIsReadAgain) {
    // A process keeps the certificates it has read: by their contents, not by their file.
    const KeyDir dir;
    make_recipient(dir, "first", "rsa:2048");
    make_recipient(dir, "second", "ec -pkeyopt ec_paramgen_curve:prime256v1");
    const GeneratedKey key = GeneratedKey::generate(32);
    const std::vector<std::uint8_t> bytes(key.bytes().begin(), key.bytes().end());
    // One path holds three contents in turn. If certificates were remembered by path, the second
    // blob would still be encrypted to "first" and the key of "second" could not open it.
    dir.run("cp first_cert.pem line_cert.pem");
    EXPECT_EQ(decrypted(dir, escrow_pem(key, dir.path("line_cert.pem")), "first"), bytes);
    dir.run("cp second_cert.pem line_cert.pem");
    EXPECT_EQ(decrypted(dir, escrow_pem(key, dir.path("line_cert.pem")), "second"), bytes);
    // A certificate read earlier from this path must not stand in for contents that no longer
    // parse.
    write_file(dir.path("line_cert.pem"), "not a certificate\n");
    EXPECT_THROW(EscrowRecipient::load(dir.path("line_cert.pem")), FatalError);
}

TEST(Escrow, AnUnusableCertificateIsRefusedWhenLoaded) {
    const KeyDir dir;
    make_recipient(dir, "rsa", "rsa:2048");
    make_recipient(dir, "ed", "ed25519");  // a signing key: nothing can be encrypted to it
    write_file(dir.path("text.pem"), "not a certificate\n");
    dir.run("mkdir folder");
    // The reason is matched right after the fixed prefix. The Ed25519 case leaves it empty, so
    // only the prefix with the file's path is checked there.
    const struct {
        std::string file;
        std::string reason;
    } cases[] = {
        {"missing.pem", "No such file or directory"},
        {"folder", "it is a directory"},
        {"text.pem", "it is not an X.509 certificate"},
        {"rsa_key.pem", "it is not an X.509 certificate"},
        {"ed_cert.pem", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            EscrowRecipient::load(dir.path(c.file));
            ADD_FAILURE() << "accepted";
        } catch (const FatalError& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find("Cannot use the escrow certificate '" + dir.path(c.file) +
                                "': " + c.reason),
                      std::string::npos)
                << text;
        }
    }
}

}  // namespace
}  // namespace orvex::provision
