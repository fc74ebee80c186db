#pragma once

// What the manifest tests share: made-up key bytes, a chip's export, and real public keys.
#include <string>

#include "support/openssl_keys.h"
#include "support/virtual_chip_runs.h"

namespace orvex::testing {

// `n` bytes counting up from `first`.
inline std::string bytes_from(int first, int n) {
    std::string key;
    for (int i = 0; i < n; ++i) key += static_cast<char>(first + i);
    return key;
}

// The manifest export-config writes for the chip, through a file.
inline std::string exported(const Chip& chip) {
    const ProgramRun r = chip.run({"export-config", "--file", "m.yaml"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    return read_file(chip.dir() / "m.yaml");
}

// An RSA public key (rsa_pub.pem) and an ECDSA P-256 one (ec_pub.pem) in `keys`.
inline void make_public_keys(const KeyDir& keys) {
    keys.run(
        "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:3072 -out rsa.pem 2>/dev/null "
        "&& openssl pkey -in rsa.pem -pubout -out rsa_pub.pem && openssl ecparam -name "
        "prime256v1 -genkey -noout -out ec.pem 2>/dev/null && openssl ec -in ec.pem -pubout -out "
        "ec_pub.pem 2>/dev/null");
}

}  // namespace orvex::testing
