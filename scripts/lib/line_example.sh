# Sourced by the provisioning benchmarks: lays out the documented line example of
# docs/manifest.md in the current folder (product.yaml, serial.csv, the keys and the escrow
# certificate) and an SQLite store line.db with its two pools.
# Usage: prepare_line_example ROOT ORVEX MAC_RANGE NUMBER_RANGE

# The documented block of kind $2 that holds $3, from ROOT's docs/manifest.md.
documented_block() {
    awk -v kind="$2" -v marker="$3" '
        $0 == "```" kind { inside = 1; text = ""; next }
        inside && $0 == "```" { inside = 0; if (index(text, marker)) { printf "%s", text; exit } }
        inside { text = text $0 "\n" }' "$1/docs/manifest.md"
}

prepare_line_example() {
    local root=$1 orvex=$2 macs=$3 numbers=$4
    documented_block "$root" yaml "{pool:" > product.yaml
    documented_block "$root" csv SERIAL_NUMBER > serial.csv
    mkdir keys
    openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:3072 -out keys/signing.pem 2>/dev/null
    openssl pkey -in keys/signing.pem -pubout -out keys/secure_boot_signing_pub.pem
    openssl req -x509 -newkey rsa:2048 -nodes -keyout keys/custodian_key.pem \
        -out keys/key_custodian.pem -subj /CN=custodian -days 2 2>/dev/null
    "$orvex" records init --records line.db >/dev/null
    "$orvex" records pool add macs --macs "$macs" --records line.db >/dev/null
    "$orvex" records pool add serials --numbers "$numbers" --records line.db >/dev/null
}
