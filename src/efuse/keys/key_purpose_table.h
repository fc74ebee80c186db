#pragma once

#include <initializer_list>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The purposes a key block can be given, as data of each chip: what the key-purpose field shows,
// what burn-efuse and burn-key accept for it, and how burn-key treats a key of that purpose.
namespace orvex {

enum class PurposeKind {
    key,
    digest,   // a public-key digest, offered by burn-key-digest
    virtual_  // a 512-bit purpose that burn-key replaces by two real ones in two blocks
};

struct KeyPurposeRow {
    std::string_view name;
    int value = 0;  // raw value of the field; negative for a virtual purpose
    PurposeKind kind = PurposeKind::key;
    bool reverse = false;          // key bytes are reversed before they are staged
    bool need_rd_protect = false;  // burn-key read-protects the key block by default
};

// The row of a purpose that has the same value and columns on every chip that has it. A name that
// is not among them does not compile where the row is made at compile time.
constexpr KeyPurposeRow named_purpose(std::string_view name);
// The same row with a value of the chip's own (RESERVED is 2 on some chips).
constexpr KeyPurposeRow named_purpose(std::string_view name, int value);

// A refused purpose name: the name itself, or every name that starts with it.
struct PurposeMatch {
    std::string_view text;
    bool prefix = false;
};

// The chip's rules around its table.
struct KeyPurposeRules {
    // Width of the key-purpose field when the chip has custom purposes; 0 when it has none.
    int custom_purpose_width = 0;
    // check_format's messages end with a full stop.
    bool full_stop = false;
    // Purposes KEY_PURPOSE_5 cannot take.
    std::span<const PurposeMatch> refused_on_key_purpose_5{};
    // The five-bit purpose may be kept in a four-bit field and its "_H" companion; the layout is
    // recognised by the field KEY_PURPOSE_0_H in the set.
    bool split_high_part = false;
};

struct KeyPurpose {
    std::string name;
    int value = 0;
    PurposeKind kind = PurposeKind::key;
    bool reverse = false;
    bool need_rd_protect = false;
};

// One chip's KEY_PURPOSES: its named rows in order (given in runs), then its custom purposes.
// Every chip's table is defined at start-up, but only the table of the chip a run works on is
// ever read: the rows are made when first asked for.
class KeyPurposeTable {
  public:
    KeyPurposeTable(std::initializer_list<std::span<const KeyPurposeRow>> named,
                    const KeyPurposeRules& rules);

    // Every purpose, their names, and the names of the digest purposes, in table order.
    const std::vector<KeyPurpose>& KEY_PURPOSES() const { return rows().purposes; }
    const std::vector<std::string>& KEY_PURPOSES_NAME() const { return rows().names; }
    const std::vector<std::string>& DIGEST_KEY_PURPOSES() const { return rows().digest_names; }
    KeyPurposeRules rules;

    // The first row with this name or value; nullptr when there is none.
    const KeyPurpose* find(std::string_view name) const;
    const KeyPurpose* first_with_value(long long value) const;
    bool refused_on_key_purpose_5(std::string_view name) const;

  private:
    struct Rows {
        std::vector<KeyPurpose> purposes;
        std::vector<std::string> names;
        std::vector<std::string> digest_names;
    };
    const Rows& rows() const;

    std::vector<std::span<const KeyPurposeRow>> named_;  // spans of constant tables
    mutable std::once_flag made_;
    mutable Rows rows_;
};

namespace key_purpose_detail {

inline constexpr KeyPurposeRow NAMED_PURPOSES[] = {
    {"USER", 0},
    {"RESERVED", 1},
    {"ECDSA_KEY_P256", 1, PurposeKind::key, true, true},
    {"ECDSA_KEY", 1, PurposeKind::key, true, true},
    {"XTS_AES_256_KEY_1", 2, PurposeKind::key, true, true},
    {"XTS_AES_256_KEY_2", 3, PurposeKind::key, true, true},
    {"XTS_AES_128_KEY", 4, PurposeKind::key, true, true},
    {"HMAC_DOWN_ALL", 5, PurposeKind::key, false, true},
    {"HMAC_DOWN_JTAG", 6, PurposeKind::key, false, true},
    {"HMAC_DOWN_DIGITAL_SIGNATURE", 7, PurposeKind::key, false, true},
    {"HMAC_UP", 8, PurposeKind::key, false, true},
    {"SECURE_BOOT_DIGEST0", 9, PurposeKind::digest},
    {"SECURE_BOOT_DIGEST1", 10, PurposeKind::digest},
    {"SECURE_BOOT_DIGEST2", 11, PurposeKind::digest},
    {"KM_INIT_KEY", 12, PurposeKind::key, false, true},
    {"XTS_AES_128_PSRAM_KEY", 15, PurposeKind::key, true, true},
    {"ECDSA_KEY_P192", 16, PurposeKind::key, true, true},
    {"ECDSA_KEY_P384_L", 17, PurposeKind::key, true, true},
    {"ECDSA_KEY_P384_H", 18, PurposeKind::key, true, true},
    {"XTS_AES_256_KEY", -1, PurposeKind::virtual_},
    {"ECDSA_KEY_P384", -3, PurposeKind::virtual_, false, true},
};

void unknown_named_purpose();  // not constexpr: reaching it stops a compile-time row

}  // namespace key_purpose_detail

constexpr KeyPurposeRow named_purpose(std::string_view name) {
    for (const KeyPurposeRow& row : key_purpose_detail::NAMED_PURPOSES) {
        if (row.name == name) return row;
    }
    key_purpose_detail::unknown_named_purpose();
    return {};
}

constexpr KeyPurposeRow named_purpose(std::string_view name, int value) {
    KeyPurposeRow row = named_purpose(name);
    row.value = value;
    return row;
}

// Runs of rows that many chips list together, in this order.
inline constexpr KeyPurposeRow HMAC_PURPOSES[] = {
    named_purpose("HMAC_DOWN_ALL"), named_purpose("HMAC_DOWN_JTAG"),
    named_purpose("HMAC_DOWN_DIGITAL_SIGNATURE"), named_purpose("HMAC_UP")};
inline constexpr KeyPurposeRow SECURE_BOOT_DIGESTS[] = {named_purpose("SECURE_BOOT_DIGEST0"),
                                                        named_purpose("SECURE_BOOT_DIGEST1"),
                                                        named_purpose("SECURE_BOOT_DIGEST2")};
inline constexpr KeyPurposeRow ECDSA_CURVE_PURPOSES[] = {
    named_purpose("ECDSA_KEY_P192"), named_purpose("ECDSA_KEY_P384_L"),
    named_purpose("ECDSA_KEY_P384_H"), named_purpose("ECDSA_KEY_P384")};

}  // namespace orvex
