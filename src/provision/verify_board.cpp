/*
 * Builds one report from up to three comparisons: the board with the manifest, with its stored
 * records, and with its pool values. Pool entries are settled first, so that the manifest check
 * sees only entries with a value; the record rows come last, because they leave out checks the
 * manifest rows already hold. A difference marks its row and the run goes on, so a single run
 * lists them all. Only after the report is printed do its differences decide how the command ends.
 */
#include "provision/verify_board.h"

#include <algorithm>

#include "core/fatal_error.h"
#include "efuse/chip_description.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/base_commands.h"
#include "ops/identify.h"
#include "ops/key_blocks.h"
#include "ops/manifest_entries.h"
#include "ops/verify_config.h"
#include "provision/provision_record.h"
#include "provision/provision_values.h"
#include "provision/record_store.h"

namespace orvex::provision {
namespace {

using Result = VerifyRow::Result;

// May be called more than once for a row: a key with both a wrong purpose and a wrong fingerprint
// ends with the note "another purpose; another key". A row it is never called for keeps the result
// it started with.
void differs(VerifyRow& row, const std::string& why) {
    row.result = Result::differs;
    row.note += (row.note.empty() ? "" : "; ") + why;
}

// Any other text, an unfamiliar one included, counts as a bad end.
bool ended_well(const std::string& result) {
    return result == "done" || result == "unchanged";
}

// Takes the final element as the latest attempt, so it depends on the store returning records
// oldest first. A board without records differs too: nothing shows that it was ever provisioned.
VerifyRow last_attempt_row(const std::vector<StoredRecord>& records) {
    VerifyRow row{.entry = "last attempt", .source = "record", .expected = "done or unchanged"};
    if (records.empty()) {
        row.board = "no record";
        differs(row, "the store has no record of this board");
        return row;
    }
    const StoredRecord& last = records.back();
    row.board = "record " + std::to_string(last.sequence) + ": " + last.record.result;
    if (!ended_well(last.record.result)) differs(row, "the board's last attempt did not end well");
    return row;
}

// What the records say was burned, the latest of each field and of each key block.
struct Burned {
    Manifest fields;  // the fields and the custom MAC, as a manifest of the board's chip
    std::vector<std::pair<BurnedKey, std::int64_t>> keys;
    std::vector<std::int64_t> field_records;  // the record of each field, in `fields` order
    std::int64_t mac_record = 0;
};

// Replays the records in order, whatever their result, and lets a later value replace an earlier
// one. If record 3 burned a field as 1 and record 7 burned it as 2, the field keeps its place in
// the list, now with value 2 and record 7. Keys are matched by block alone, so a later key
// replaces the earlier one even under another purpose.
Burned burned_by(const std::vector<StoredRecord>& records, const std::string& chip) {
    Burned burned;
    burned.fields.chip = chip;
    for (const StoredRecord& stored : records) {
        for (const NamedValue& field : stored.record.burned_fields) {
            // The custom MAC has its own slot in a manifest, so it stays out of the field list and
            // its record number is kept separately.
            if (field.name == "custom_mac") {
                burned.fields.custom_mac = ManifestValue{field.name, 0, field.value};
                burned.mac_record = stored.sequence;
                continue;
            }
            auto& list = burned.fields.fields;
            const auto at = std::find_if(list.begin(), list.end(), [&](const ManifestValue& v) {
                return v.name == field.name;
            });
            if (at != list.end()) {
                at->value = field.value;
                // The same index serves both lists; they grow together below, and a replacement
                // must update both.
                burned.field_records[static_cast<std::size_t>(at - list.begin())] = stored.sequence;
            } else {
                list.push_back({field.name, 0, field.value});
                burned.field_records.push_back(stored.sequence);
            }
        }
        for (const BurnedKey& key : stored.record.burned_keys) {
            auto& keys = burned.keys;
            const auto at = std::find_if(keys.begin(), keys.end(),
                                         [&](const auto& k) { return k.first.block == key.block; });
            if (at != keys.end()) {
                *at = {key, stored.sequence};
            } else {
                keys.emplace_back(key, stored.sequence);
            }
        }
    }
    return burned;
}

// The board's value needs no comparing, as both rows read the same board. When the record expects
// another value than the manifest, the rows are different checks and both stay in the report.
bool same_check(const VerifyRow& a, const VerifyRow& b) {
    return a.entry == b.entry && a.expected == b.expected;
}

// Each field the records say was burned, checked as a manifest entry would be; a check the
// manifest rows already made with the same value is not repeated.
void add_field_rows(VerifyReport& report, BaseCommands& commands, const Burned& burned) {
    std::vector<VerifyRow> rows;
    try {
        // One field the check refuses makes the whole call throw, so a single row then stands for
        // all recorded fields, and the key and pool rows still follow.
        rows = verify_manifest(commands, burned.fields, "the record").rows;
    } catch (const FatalError& error) {
        VerifyRow row{.entry = "burned fields", .source = "record"};
        differs(row, std::string("the record's fields cannot be checked: ") + error.what());
        report.rows.push_back(row);
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        VerifyRow& row = rows[i];
        // Relies on verify_manifest giving one row for each field, in their order, and then the
        // custom MAC's: with two fields and a MAC, rows 0 and 1 take field_records and row 2 takes
        // mac_record.
        const std::int64_t record =
            i < burned.field_records.size() ? burned.field_records[i] : burned.mac_record;
        row.source = "record " + std::to_string(record);
        row.line = 0;
        const bool repeated = std::any_of(report.rows.begin(), report.rows.end(),
                                          [&](const VerifyRow& r) { return same_check(r, row); });
        if (!repeated) report.rows.push_back(std::move(row));
    }
}

// A key a record names: its purpose and, where the block can be read, its fingerprint.
VerifyRow key_row(BaseCommands& commands, const BurnedKey& key, std::int64_t record) {
    KovaEfusesBase& efuses = commands.efuse_set("verify_config");
    VerifyRow row{.entry = key.block,
                  .source = "record " + std::to_string(record),
                  .expected = (key.purpose.empty() ? "key" : "purpose " + key.purpose) +
                              (key.fingerprint.empty() ? "" : ", sha256:" + key.fingerprint)};
    const std::optional<int> id = efuses.get_index_block_by_name(key.block);
    const KeyCommandsTraits* traits = commands.key_commands;
    if (!id || traits == nullptr) {
        differs(row, "the chip has no key block " + key.block);
        return row;
    }
    EfuseBlockBase& block = *efuses.blocks.at(static_cast<std::size_t>(*id));
    const bool split = is_multiblock(*traits, key.purpose);
    // A block without a purpose field skips this comparison, and the row's board text stays empty
    // until the key part below fills it.
    if (block.key_purpose_name) {
        const std::string now = key_purpose_of(efuses[*block.key_purpose_name]);
        row.board = "purpose " + now;
        // For a key split over blocks, the recorded purpose names the whole key, while this block
        // carries only the purpose of its first half.
        if (now != (split ? multiblock_halves(key.purpose).first : key.purpose)) {
            differs(row, "another purpose");
        }
    }
    EfuseFieldBase& field = key_field(efuses, *traits, block, key.purpose);
    if (!field.is_readable()) {
        row.board += std::string(row.board.empty() ? "" : ", ") + "read-protected";
        // The note is set only on a row that still matches, so that it does not overwrite the
        // reason of a difference.
        if (!key.fingerprint.empty() && row.result == Result::matches) {
            row.note = "read-protected: the fingerprint is not compared";
        }
        return row;
    }
    // Without a recorded fingerprint there is nothing to compare with, and a split key cannot be
    // checked from this one block.
    if (key.fingerprint.empty() || split) {
        if (row.result == Result::matches) row.note = "the key itself is not compared";
        return row;
    }
    // The hash must cover the key in the form it was given, not as the block holds it, so the
    // placement for this block and purpose is passed along.
    const Bytes bytes = key_as_given(field, key_placement(commands, block.name, key.purpose));
    const std::string fingerprint = sha256_hex(std::string(bytes.begin(), bytes.end()));
    row.board += std::string(row.board.empty() ? "" : ", ") + "sha256:" + fingerprint;
    if (fingerprint != key.fingerprint) differs(row, "another key");
    return row;
}

// The board's values of the store's pools: each must be burned, not only reserved.
void add_allocation_rows(VerifyReport& report, const std::vector<Allocation>& allocations) {
    // Voided values no longer belong to the board and get no row; any state other than burned is a
    // difference.
    for (const Allocation& a : allocations) {
        if (a.state == "voided") continue;
        VerifyRow row{.entry = "pool " + a.pool,
                      .source = "store",
                      .board = a.text() + " (" + a.state + ")",
                      .expected = a.text() + " (burned)"};
        if (a.state != "burned") differs(row, "reserved for this board but not marked burned");
        report.rows.push_back(row);
    }
}

// Needs report.board and report.chip set and the manifest rows already in the report: the first
// selects the records and allocations, the second names the chip for the field check, and the rows
// are what repeated checks are found against.
void add_record_rows(VerifyReport& report, BaseCommands& commands, RecordStore& store) {
    const std::vector<StoredRecord> records = store.records({.board = report.board});
    report.rows.push_back(last_attempt_row(records));
    const Burned burned = burned_by(records, report.chip);
    add_field_rows(report, commands, burned);
    for (const auto& [key, record] : burned.keys) {
        report.rows.push_back(key_row(commands, key, record));
    }
    add_allocation_rows(report, store.allocations_of(report.board));
}

// Keeps voided values from being filled into the manifest as if the board should hold them.
std::vector<Allocation> live(const std::vector<Allocation>& allocations) {
    std::vector<Allocation> values;
    for (const Allocation& a : allocations) {
        if (a.state != "voided") values.push_back(a);
    }
    return values;
}

// The entries that take their value from a pool. With the board's values from the store they
// become entries like any other (checked below, with a note of their pool); without the store,
// or when the store gave the board no value of the pool, they become rows of their own and
// leave the manifest: the board must hold some value (a blank field differs), but which one only
// the store can tell.
std::vector<VerifyRow> resolve_pool_entries(Manifest& manifest, KovaEfusesBase& efuses,
                                            const std::vector<Allocation>* values) {
    // Has to come before the loop, which then finds only the entries that the store had no value
    // for.
    if (values != nullptr) fill_in(manifest, *values);
    std::vector<VerifyRow> rows;
    for (const ManifestValue* entry : pool_entries(manifest)) {
        const std::optional<std::int64_t> held = value_on_board(efuses, *entry);
        const PoolKind kind = entry->name == "custom_mac" ? PoolKind::mac : PoolKind::number;
        VerifyRow row{.entry = entry->name,
                      .line = entry->line,
                      .source = "manifest",
                      .board = held ? format_value(kind, *held) : "no value",
                      .expected = "a value of pool " + *entry->pool};
        // A store that was asked and had no value is a difference even when the board holds one;
        // without a store, only a blank board is.
        if (values != nullptr) {
            differs(row, "the store gave this board no value of pool " + *entry->pool);
        } else if (!held) {
            differs(row, "holds no value of pool " + *entry->pool);
        } else {
            row.result = Result::not_checked;
            row.note = "which value the board should hold only the record store can tell";
        }
        rows.push_back(row);
    }
    // Removed only now, since the loop above works through pointers into the manifest that erasing
    // would leave dangling.
    auto unresolved = [](const ManifestValue& v) { return v.pool.has_value(); };
    std::erase_if(manifest.fields, unresolved);
    if (manifest.custom_mac && unresolved(*manifest.custom_mac)) manifest.custom_mac.reset();
    return rows;
}

// The board against the manifest, its pool entries included, in the manifest's order.
VerifyReport verify_with_pools(BaseCommands& commands, Manifest manifest,
                               const std::filesystem::path& path,
                               const std::vector<Allocation>* values) {
    KovaEfusesBase& efuses = commands.efuse_set("verify_config");
    // Copied before the entries are resolved, because that step fills them in or removes them, and
    // their pool names would be lost.
    std::vector<std::pair<int, std::string>> pools;  // line and pool of each pool entry
    for (const ManifestValue* entry : pool_entries(manifest))
        pools.emplace_back(entry->line, *entry->pool);
    std::vector<VerifyRow> pool_rows = resolve_pool_entries(manifest, efuses, values);
    VerifyReport report = verify_manifest(commands, manifest, path);
    for (VerifyRow& row : report.rows) {
        for (const auto& [line, pool] : pools) {
            // Only matching rows get the pool's name, as the note of a differing row holds its
            // reason.
            if (row.line == line && row.result == Result::matches) row.note = "pool " + pool;
        }
    }
    report.rows.insert(report.rows.end(), pool_rows.begin(), pool_rows.end());
    std::stable_sort(report.rows.begin(), report.rows.end(),
                     [](const VerifyRow& a, const VerifyRow& b) { return a.line < b.line; });
    return report;
}

}  // namespace

void verify_config(BaseCommands& commands, const std::filesystem::path& manifest_path,
                   const std::optional<std::string>& store, const std::string& format) {
    const Manifest manifest = read_manifest_to_verify(manifest_path);
    VerifyReport report;
    if (!store) {
        // A null pointer means that no store was asked, which is not the same as an empty list:
        // with the latter, each pool entry differs.
        report = verify_with_pools(commands, manifest, manifest_path, nullptr);
    } else {
        KovaEfusesBase& efuses = commands.efuse_set("verify_config");
        const commands::BoardIdentity identity = commands::require_identity(efuses);
        RecordStore records = RecordStore::open(*store);
        const std::string board = board_key(std::string(efuses.chip.key), identity);
        const std::vector<Allocation> values = live(records.allocations_of(board));
        report = verify_with_pools(commands, manifest, manifest_path, &values);
        // Set after the assignment above, which replaces the whole report, and before
        // add_record_rows, which looks the board up by it.
        report.board = board;
        report.records = records.location();
        add_record_rows(report, commands, records);
    }
    // Printed first, so that the rows are shown even when their differences make the command fail.
    print_verify_report(report, format);
    finish_verify(report);
}

}  // namespace orvex::provision
