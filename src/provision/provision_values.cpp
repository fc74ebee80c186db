/*
 * Works out which of a manifest's values come from the record store and gets them ready for one
 * board. pool_entries selects the entries that name a pool, and both the check and the filling
 * walk that same list. check_pool_entries gathers every problem it finds instead of stopping at
 * the first, turning a field lookup's FatalError into a problem too. value_on_board reads the chip
 * in the form a pool hands values out, so that the two can be compared.
 */
#include "provision/provision_values.h"

#include <algorithm>
#include <stdexcept>

#include "core/fatal_error.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/efuse_value.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/burn_staging.h"

namespace orvex::provision {
namespace {

bool is_custom_mac(const ManifestValue& entry) {
    return entry.name == "custom_mac";
}

// The field a number pool fills: an unsigned number; its width bounds the pool's values.
EfuseFieldBase& number_field(KovaEfusesBase& efuses, const ManifestValue& entry) {
    EfuseFieldBase& field = find_efuse(efuses, entry.name);
    // With position 0, rfind can match only at the start, so this tests the prefix: "uint:16"
    // passes, and a type with "uint:" further in does not.
    if (field.efuse_type.rfind("uint:", 0) != 0) {
        throw FatalError("a pool fills an unsigned number field (uint:N), '" + field.name +
                         "' is " + field.efuse_type);
    }
    return field;
}

// A refusal's text on one line, as the manifest's problems are shown.
std::string one_line(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

std::string pool_names(const std::vector<PoolStatus>& pools) {
    std::string names;
    for (const PoolStatus& pool : pools) names += (names.empty() ? "'" : ", '") + pool.name + "'";
    return names.empty() ? "none" : names;
}

}  // namespace

// The pointers lead into the manifest itself, so they hold only while its fields are not added to
// or removed and custom_mac is not replaced. custom_mac comes after the plain fields.
std::vector<ManifestValue*> pool_entries(Manifest& manifest) {
    std::vector<ManifestValue*> entries;
    for (ManifestValue& value : manifest.fields) {
        if (value.pool) entries.push_back(&value);
    }
    if (manifest.custom_mac && manifest.custom_mac->pool) entries.push_back(&*manifest.custom_mac);
    return entries;
}

std::vector<ManifestProblem> check_pool_entries(Manifest& manifest,
                                                const std::vector<PoolStatus>& pools,
                                                KovaEfusesBase& efuses) {
    std::vector<ManifestProblem> problems;
    for (const ManifestValue* entry : pool_entries(manifest)) {
        const auto pool = std::find_if(pools.begin(), pools.end(),
                                       [&](const PoolStatus& p) { return p.name == *entry->pool; });
        const std::string prefix = entry->name + ": ";
        if (pool == pools.end()) {
            problems.push_back({entry->line, prefix + "the record store has no pool '" +
                                                 *entry->pool +
                                                 "' (its pools: " + pool_names(pools) + ")"});
            continue;
        }
        const PoolKind wanted = is_custom_mac(*entry) ? PoolKind::mac : PoolKind::number;
        if (pool->kind != wanted) {
            problems.push_back(
                {entry->line, prefix + "the pool '" + pool->name + "' holds " +
                                  (pool->kind == PoolKind::mac ? "MAC addresses" : "numbers") +
                                  ", " + entry->name + " takes " +
                                  (wanted == PoolKind::mac ? "a MAC address" : "a number")});
            continue;
        }
        // A MAC pool needs no width check; the match of kinds is enough.
        if (wanted == PoolKind::mac) continue;
        try {
            const EfuseFieldBase& field = number_field(efuses, *entry);
            // Starting from 0 means a pool without ranges passes the width check.
            std::int64_t largest = 0;
            for (const PoolRange& range : pool->ranges) largest = std::max(largest, range.last);
            // A positive 64-bit number has at most 63 bits, so wider fields take any value and the
            // shift stays below the type's width. For a 16-bit field, 65535 >> 16 is 0 and fits,
            // while 65536 >> 16 is 1 and is reported.
            if (field.bit_len < 63 && (largest >> field.bit_len) != 0) {
                problems.push_back(
                    {entry->line, prefix + "the pool '" + pool->name + "' holds numbers up to " +
                                      std::to_string(largest) + ", " + field.name + " takes " +
                                      std::to_string(field.bit_len) + " bits"});
            }
        } catch (const FatalError& error) {
            // Caught inside the loop, so one bad field does not hide the problems of the entries
            // after it.
            problems.push_back({entry->line, prefix + one_line(error.what())});
        }
    }
    return problems;
}

std::optional<std::int64_t> value_on_board(KovaEfusesBase& efuses, const ManifestValue& entry) {
    try {
        EfuseFieldBase& field =
            find_efuse(efuses, is_custom_mac(entry) ? std::string("CUSTOM_MAC") : entry.name);
        // A field whose bits are all zero counts as blank, so a 0 in it is not reported as a
        // value.
        if (!field.is_readable() || field.read_bits.none()) return std::nullopt;
        if (is_custom_mac(entry)) {
            const std::string shown = value_text(field.get());
            // Only the text before the first space is the address. Without a space, find gives
            // npos and substr takes the whole text.
            return parse_value(PoolKind::mac, shown.substr(0, shown.find(' ')));
        }
        return parse_value(PoolKind::number, field.get_bitstring().to_biguint().to_string());
    } catch (const std::invalid_argument&) {
        return std::nullopt;  // not a value a pool could have given (a multicast address)
    }
}

void fill_in(Manifest& manifest, const std::vector<Allocation>& values) {
    for (ManifestValue* entry : pool_entries(manifest)) {
        for (const Allocation& value : values) {
            if (value.pool != *entry->pool) continue;
            entry->value = value.text();
            entry->pool.reset();
        }
    }
}

}  // namespace orvex::provision
