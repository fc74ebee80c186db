/*
 * Checks key digests and raw ECDSA private key bytes against values that the openssl command line
 * computes from the same files. The key files are made once for the suite and shared, so a test
 * finds them by name through the shared directory and leaves them unchanged. Good files are
 * compared byte for byte; unusable ones must end in a FatalError whose text is checked. The last
 * test needs no keys and asks for a library that does not exist.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "core/fatal_error.h"
#include "sign/ecdsa_signing_key.h"
#include "sign/libcrypto.h"
#include "sign/public_key_digest.h"
#include "support/openssl_keys.h"

namespace {

using namespace orvex::sign;
using Bytes = std::vector<std::uint8_t>;

class SigningKeys : public ::testing::Test {
  protected:
    // Order matters: each public or encrypted file is derived from a private key file written by
    // an earlier command.
    static void SetUpTestSuite() {
        keys = std::make_unique<KeyDir>();
        // Key generation for RSA prints its progress on standard error; this keeps it out of the
        // test output.
        const char* q = " 2>/dev/null";
        keys->run(std::string(
                      "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out rsa.pem") +
                  q);
        keys->run("openssl pkey -in rsa.pem -pubout -out rsa_pub.pem");
        keys->run("openssl ecparam -name prime192v1 -genkey -noout -out p192.pem");
        keys->run("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out p256.pem");
        keys->run("openssl pkey -in p256.pem -pubout -out p256_pub.pem");
        keys->run("openssl ecparam -name secp384r1 -genkey -noout -out p384.pem");
        keys->run("openssl ecparam -name secp256k1 -genkey -noout -out k256.pem");
        keys->run("openssl pkey -in k256.pem -pubout -out k256_pub.pem");
        keys->run("openssl genpkey -algorithm ED25519 -out ed25519.pem");
        // The same P-256 key as above under a passphrase, so the curve is a supported one and only
        // the encryption can be the reason for refusal.
        keys->run("openssl pkey -in p256.pem -aes256 -passout pass:secret -out p256_locked.pem");
        keys->run("printf 'not a key\\n' > garbage.pem");
        keys->run(": > empty.pem");
        keys->run("head -c 1048577 /dev/zero > huge.pem");  // one byte past the limit
        // A plain blocking open of a pipe for reading waits for a writer, so a reader that did
        // that would hang the suite here instead of failing.
        keys->run("mkfifo unwritten.pem");                  // a pipe nobody writes to
        // A P-256 key whose private value is 0x0102: its raw form needs 30 leading zero bytes.
        keys->run(
            "printf 'asn1=SEQUENCE:k\\n[k]\\nv=INTEGER:1\\n"
            "p=FORMAT:HEX,OCTETSTRING:0102\\nc=EXPLICIT:0,OID:prime256v1\\n' > small.cnf && "
            "openssl asn1parse -genconf small.cnf -out small.der >/dev/null && "
            "openssl ec -inform DER -in small.der -out small.pem 2>/dev/null");
    }
    static void TearDownTestSuite() { keys.reset(); }

    // Static because GoogleTest builds a new fixture object for each test, while the keys have to
    // outlive them all. Null outside the span between suite set-up and tear-down.
    static std::unique_ptr<KeyDir> keys;
};

std::unique_ptr<KeyDir> SigningKeys::keys;

TEST_F(SigningKeys, DigestMatchesOpensslForPublicAndPrivateKeyFiles) {
    struct Case {
        const char* file;
        bool is_public;
    };
    // The flag tells openssl which kind of file it reads; the function under test gets only the
    // path and has to find that out itself.
    for (const Case& c :
         {Case{"rsa_pub.pem", true}, Case{"rsa.pem", false}, Case{"p256_pub.pem", true},
          Case{"p256.pem", false}, Case{"p192.pem", false}, Case{"p384.pem", false}}) {
        const Bytes expected = keys->openssl_digest(c.file, c.is_public);
        // SHA-256 gives 256 / 8 = 32 bytes. A reference of another length stops the test before
        // anything is compared with it.
        ASSERT_EQ(expected.size(), 32u);
        EXPECT_EQ(_digest_sbv2_public_key(keys->path(c.file)), expected) << c.file;
    }
    // The digest covers the public key, so a private key file and the public file derived from it
    // must agree.
    EXPECT_EQ(_digest_sbv2_public_key(keys->path("rsa.pem")),
              _digest_sbv2_public_key(keys->path("rsa_pub.pem")));
}

TEST_F(SigningKeys, DigestOfFileContentsEqualsDigestOfPath) {
    std::ifstream in(keys->path("p256_pub.pem"), std::ios::binary);
    // The name given here is no path, so the digest can only come from the bytes handed over.
    KeyFile file{"public key from memory", Bytes(std::istreambuf_iterator<char>(in), {})};
    EXPECT_EQ(_digest_sbv2_public_key(file), keys->openssl_digest("p256_pub.pem", true));
}

TEST_F(SigningKeys, AKeyFileThatChangesIsDigestedAgain) {
    // A process keeps the digests it has made: by the file's contents, not by its name.
    const std::string file = keys->path("swapped.pem");
    // The order makes a stale digest visible: a cache keyed by name would return the RSA digest
    // for the second file, and a digest instead of an error for the third.
    for (const char* source : {"rsa_pub.pem", "p256_pub.pem", "garbage.pem"}) {
        SCOPED_TRACE(source);
        std::filesystem::copy_file(keys->path(source), file,
                                   std::filesystem::copy_options::overwrite_existing);
        if (std::string(source) == "garbage.pem") {
            EXPECT_THROW(_digest_sbv2_public_key(file), orvex::FatalError);
        } else {
            EXPECT_EQ(_digest_sbv2_public_key(file), keys->openssl_digest(source, true));
        }
    }
}

TEST_F(SigningKeys, EcdsaRawBytesAreTheBigEndianPrivateKeyOfTheCurveSize) {
    struct Case {
        const char* file;
        const char* curve;
        std::size_t size;
    };
    // The size is the curve's bits divided by 8: 192 / 8 = 24, 256 / 8 = 32, 384 / 8 = 48.
    for (const Case& c : {Case{"p192.pem", "P-192", 24}, Case{"p256.pem", "P-256", 32},
                          Case{"p384.pem", "P-384", 48}}) {
        const EcdsaSigningKey key = load_ecdsa_signing_key(keys->path(c.file));
        EXPECT_EQ(key.curve(), c.curve);
        const Bytes raw = get_ecdsa_signing_key_raw_bytes(key);
        EXPECT_EQ(raw.size(), c.size) << c.file;
        EXPECT_EQ(raw, keys->openssl_private_octets(c.file)) << c.file;
    }
}

TEST_F(SigningKeys, SmallPrivateKeysArePaddedWithLeadingZeros) {
    // Two value bytes in a 32-byte field leave indexes 0 to 29 zero, with the high byte at 30 and
    // the low byte at 31. A conversion that dropped leading zeros would return two bytes and fail
    // the comparison.
    Bytes expected(32, 0);
    expected[30] = 0x01;
    expected[31] = 0x02;
    EXPECT_EQ(get_ecdsa_signing_key_raw_bytes(load_ecdsa_signing_key(keys->path("small.pem"))),
              expected);
}

TEST_F(SigningKeys, UnusableFilesGiveClearErrorsNamingTheFile) {
    // The wrappers give both functions one signature and drop their results, so a single table can
    // drive them.
    const std::function<void(const std::string&)> digest = [](const std::string& p) {
        _digest_sbv2_public_key(p);
    };
    const std::function<void(const std::string&)> load = [](const std::string& p) {
        load_ecdsa_signing_key(p);
    };
    struct Case {
        const char* what;
        std::function<void(const std::string&)> call;
        const char* file;
        const char* message_part;
    };
    // The public P-256 file appears only under load, since a digest can be made from it but a
    // signing key cannot. The name "." becomes the key directory itself, which opens as a path but
    // is no readable file.
    const Case cases[] = {
        {"digest", digest, "garbage.pem", "holds no PEM public or private key"},
        {"digest", digest, "missing.pem", "Cannot read key file"},
        {"digest", digest, "k256_pub.pem", "curve secp256k1, which is not supported"},
        {"digest", digest, "ed25519.pem", "not an ECDSA key"},
        {"digest", digest, "p256_locked.pem", "encrypted private key"},
        {"load", load, "garbage.pem", "holds no PEM private key"},
        {"load", load, "missing.pem", "No such file"},
        {"load", load, "k256.pem", "curve secp256k1, which is not supported"},
        {"load", load, "rsa.pem", "key of type RSA, not an ECDSA key"},
        {"load", load, "p256_pub.pem", "holds no PEM private key"},
        {"load", load, "p256_locked.pem", "encrypted private key"},
        {"load", load, ".", "Cannot read key file"},
        // Empty, huge, endless or never-written files end with an error naming them, at once.
        {"digest", digest, "empty.pem", "holds no PEM public or private key"},
        {"load", load, "empty.pem", "holds no PEM private key"},
        {"digest", digest, "huge.pem", "it is larger than 1048576 bytes"},
        {"load", load, "/dev/zero", "it is larger than 1048576 bytes"},
        {"load", load, "unwritten.pem", "holds no PEM private key"},
    };
    for (const Case& c : cases) {
        // An absolute name such as /dev/zero is used as it stands; the others are looked up in the
        // key directory.
        const std::string file = c.file[0] == '/' ? std::string(c.file) : keys->path(c.file);
        try {
            c.call(file);
            // Reached only when no exception came. It records a failure without ending the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << c.what << " accepted " << c.file;
        } catch (const orvex::FatalError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
            // The full path must appear in single quotes exactly as it was passed in, not just the
            // bare file name.
            EXPECT_NE(message.find("'" + file + "'"), std::string::npos) << message;
        }
    }
}

// libcrypto is loaded when a key file is first read; a system without it gets an error that says
// what is missing, not a crash.
TEST(Libcrypto, AMissingLibraryIsAFatalErrorNamingIt) {
    try {
        // The made-up name makes loading fail even on a machine that has OpenSSL installed.
        load_libcrypto("liborvex-no-such-crypto.so.3");
        ADD_FAILURE() << "a library that does not exist was loaded";
    } catch (const orvex::FatalError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("OpenSSL's liborvex-no-such-crypto.so.3, which cannot be loaded"),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find("Install OpenSSL's library"), std::string::npos) << message;
    }
}

}  // namespace
