/*
 * Expands a chip's constant row runs into its full list of key purposes and answers lookups on it.
 * The constructor only stores the spans and the rules; the first call that reaches rows() builds
 * the purposes, names and digest names under a once_flag, and later calls return the same vectors.
 * The arrays behind the spans must therefore still exist at that first call, and changing
 * custom_purpose_width afterwards has no effect.
 */
#include "efuse/keys/key_purpose_table.h"

#include <algorithm>

#include "core/fatal_error.h"

namespace orvex {

namespace key_purpose_detail {

void unknown_named_purpose() {
    throw FatalError("Unknown key purpose in a chip's key-purpose table");
}

}  // namespace key_purpose_detail

namespace {

KeyPurpose from_row(const KeyPurposeRow& row) {
    return {std::string(row.name), row.value, row.kind, row.reverse, row.need_rd_protect};
}

// CUSTOM_n and CUSTOM_DIGEST_n for every value the named purposes leave free, then the two
// names of the highest value.
void add_custom_purposes(std::vector<KeyPurpose>& table, int width) {
    const int max = (1 << width) - 1;
    // Every chip builds its table at start-up: the sizes are known, so nothing is copied twice.
    const std::size_t named = table.size();
    // Width 5 gives max 31, so there is room for two names for each of 32 values plus the two MAX
    // names: 66 entries beyond the named ones.
    table.reserve(named + 2 * static_cast<std::size_t>(max + 1) + 2);
    for (int value = 0; value <= max; ++value) {
        // Only the named rows are searched, not the custom ones added by this loop. Virtual
        // purposes have negative values, so they never take a custom number.
        const bool used =
            std::any_of(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(named),
                        [value](const KeyPurpose& p) { return p.value == value; });
        if (used) continue;
        table.push_back({"CUSTOM_" + std::to_string(value), value, PurposeKind::key});
        table.push_back({"CUSTOM_DIGEST_" + std::to_string(value), value, PurposeKind::digest});
    }
    // These repeat the highest value, so a lookup by value finds an earlier row such as CUSTOM_31
    // first.
    table.push_back({"CUSTOM_MAX", max, PurposeKind::key});
    table.push_back({"CUSTOM_DIGEST_MAX", max, PurposeKind::digest});
}

}  // namespace

KeyPurposeTable::KeyPurposeTable(std::initializer_list<std::span<const KeyPurposeRow>> named,
                                 const KeyPurposeRules& chip_rules)
    : rules(chip_rules), named_(named) {}

const KeyPurposeTable::Rows& KeyPurposeTable::rows() const {
    std::call_once(made_, [this] {
        std::size_t count = 0;
        for (std::span<const KeyPurposeRow> run : named_) count += run.size();
        rows_.purposes.reserve(count);
        for (std::span<const KeyPurposeRow> run : named_) {
            for (const KeyPurposeRow& row : run) rows_.purposes.push_back(from_row(row));
        }
        if (rules.custom_purpose_width > 0)
            add_custom_purposes(rows_.purposes, rules.custom_purpose_width);
        rows_.names.reserve(rows_.purposes.size());
        for (const KeyPurpose& purpose : rows_.purposes) {
            rows_.names.push_back(purpose.name);
            if (purpose.kind == PurposeKind::digest) rows_.digest_names.push_back(purpose.name);
        }
    });
    return rows_;
}

const KeyPurpose* KeyPurposeTable::find(std::string_view name) const {
    for (const KeyPurpose& purpose : KEY_PURPOSES()) {
        if (purpose.name == name) return &purpose;
    }
    return nullptr;
}

const KeyPurpose* KeyPurposeTable::first_with_value(long long value) const {
    for (const KeyPurpose& purpose : KEY_PURPOSES()) {
        if (purpose.value == value) return &purpose;
    }
    return nullptr;
}

bool KeyPurposeTable::refused_on_key_purpose_5(std::string_view name) const {
    return std::any_of(rules.refused_on_key_purpose_5.begin(), rules.refused_on_key_purpose_5.end(),
                       [name](const PurposeMatch& m) {
                           // A prefix entry XTS_AES_256_KEY would also match XTS_AES_256_KEY_1;
                           // without the flag only the exact name matches.
                           return m.prefix ? name.starts_with(m.text) : name == m.text;
                       });
}

}  // namespace orvex
