/*
 * Turns pools, allocations and records read from the store into text for the terminal or for
 * export. The functions only build and return strings; printing is left to the caller. Tables are
 * collected as rows of cells and aligned at the end, because column widths depend on every row.
 * The board report and the CSV share the helpers that flatten a list into one field, so the two
 * show such lists alike, while the JSON export keeps them as nested data and adds the escrow
 * contents.
 */
#include "cli/records_output.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace orvex::cli {
namespace {

using provision::StoredRecord;
using Table = std::vector<std::vector<std::string>>;

// Columns aligned, two blanks apart; the first row is the header.
std::string aligned(const Table& rows) {
    // A first pass finds the widest cell of each column, growing the list of widths when a row has
    // more cells than those before. The second pass can then subtract a cell's size from its width
    // without going below zero.
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // A cell of 2 in a column of width 4 gets 4 blanks: 2 to fill the column and 2 as the
            // gap. The last cell of a row gets none, so lines do not end in padding.
            if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
        }
        text += line + "\n";
    }
    return text;
}

template <typename List, typename Show>
std::string joined(const List& list, const std::string& separator, const Show& show) {
    std::string text;
    // The separator is added once the text is no longer empty, so a leading item shown as an empty
    // string would get none after it. CSV rows depend on this: their first field is the record
    // number, which is never empty, so later empty fields still keep their commas.
    for (const auto& item : list) text += (text.empty() ? "" : separator) + show(item);
    return text;
}

std::string named(const std::vector<provision::NamedValue>& values) {
    return joined(values, "; ", [](const auto& v) { return v.name + "=" + v.value; });
}
std::string allocated(const std::vector<provision::AllocatedValue>& values) {
    return joined(values, "; ", [](const auto& v) { return v.pool + "=" + v.value; });
}
std::string keys(const std::vector<provision::BurnedKey>& keys) {
    // A key without a fingerprint is shown as block and purpose only, with no bare "sha256:"
    // behind them.
    return joined(keys, "; ", [](const auto& k) {
        return k.block + " " + k.purpose +
               (k.fingerprint.empty() ? "" : " sha256:" + k.fingerprint);
    });
}
// Names only the blocks, since the blobs themselves are too bulky for a line of text; the JSON
// export carries them whole.
std::string escrow_blocks(const std::vector<provision::EscrowBlob>& blobs) {
    return joined(blobs, "; ", [](const auto& b) { return b.block; });
}

std::string csv_field(const std::string& text) {
    // Only a comma, a quote or a line break makes quoting necessary. Inside quotes each quote is
    // doubled, so a"b becomes "a""b". The "; " of the flattened lists needs no quoting by itself.
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace

std::string pool_status_table(const std::vector<provision::PoolStatus>& pools) {
    if (pools.empty()) return "The record store has no pools yet.\n";
    // The cells pushed below must follow the order of this header, as nothing links a value to its
    // column but its place.
    Table rows = {{"Pool", "Kind", "Ranges", "Size", "Reserved", "Burned", "Voided", "Free"}};
    for (const auto& pool : pools) {
        rows.push_back({pool.name, std::string(provision::kind_name(pool.kind)),
                        joined(pool.ranges, ", ",
                               [&pool](const auto& r) { return format_range(pool.kind, r); }),
                        std::to_string(pool.size), std::to_string(pool.reserved),
                        std::to_string(pool.burned), std::to_string(pool.voided),
                        std::to_string(pool.free)});
    }
    return aligned(rows);
}

std::string record_list_table(const std::vector<StoredRecord>& records) {
    if (records.empty()) return "The record store has no records.\n";
    Table rows = {{"Record", "Started", "Station", "Operator", "Board", "Result"}};
    for (const auto& stored : records) {
        const auto& r = stored.record;
        rows.push_back({std::to_string(stored.sequence), r.started, r.station, r.operator_name,
                        r.board, r.result});
    }
    return aligned(rows);
}

std::string board_report(const std::string& board,
                         const std::vector<provision::Allocation>& allocations,
                         const std::vector<StoredRecord>& records) {
    std::string text = "Board " + board + "\n";
    if (!allocations.empty()) {
        // The indent is part of the first column's cells, header included, so that it counts
        // towards the width and the later columns stay in line.
        Table rows = {{"  Pool", "Value", "State", "Reserved", "Changed", "Note"}};
        for (const auto& a : allocations) {
            rows.push_back({"  " + a.pool, a.text(), a.state, a.reserved, a.changed, a.note});
        }
        text += "Values:\n" + aligned(rows);
    }
    text += "Records:\n";
    for (const auto& stored : records) {
        const auto& r = stored.record;
        // A started record has no end until its attempt is finished (or cut).
        const std::string when =
            r.ended.empty() ? r.started + ", not ended" : r.started + " to " + r.ended;
        text += "  Record " + std::to_string(stored.sequence) + ": " + r.result + ", " + when +
                ", station " + r.station + ", operator " + r.operator_name + ", orvex " +
                r.program_version + "\n";
        // Adds a detail line only when there is a value, so a record that burned nothing or met no
        // error shows no blank entries.
        const auto line = [&text](const std::string& name, const std::string& value) {
            if (!value.empty()) text += "    " + name + ": " + value + "\n";
        };
        // The path is tested here because the added sha256 text would make the value non-empty and
        // defeat the check in line.
        line("manifest", r.manifest_path.empty()
                             ? ""
                             : r.manifest_path + " (sha256 " + r.manifest_sha256 + ")");
        line("identity", named(r.identity));
        line("allocated", allocated(r.allocated));
        line("burned", named(r.burned_fields));
        line("keys", keys(r.burned_keys));
        line("escrow", escrow_blocks(r.escrow));
        line("error", r.error);
    }
    return text;
}

std::string records_csv(const std::vector<StoredRecord>& records) {
    static const std::vector<std::string> header = {
        "record",      "started",         "ended",  "station",  "operator",      "version",
        "manifest",    "manifest_sha256", "board",  "identity", "allocated",     "burned_fields",
        "burned_keys", "escrow_blocks",   "result", "error",    "previous_hash", "hash"};
    // Rows end in CR LF, the usual line end of CSV. With no records the header is still written,
    // so a reader gets the column names.
    std::string text = joined(header, ",", [](const std::string& h) { return h; }) + "\r\n";
    for (const auto& stored : records) {
        const auto& r = stored.record;
        // These 18 fields stand in the order of the 18 header names; a column added to one list
        // has to be added to the other at the same place.
        const std::vector<std::string> fields = {std::to_string(stored.sequence),
                                                 r.started,
                                                 r.ended,
                                                 r.station,
                                                 r.operator_name,
                                                 r.program_version,
                                                 r.manifest_path,
                                                 r.manifest_sha256,
                                                 r.board,
                                                 named(r.identity),
                                                 allocated(r.allocated),
                                                 named(r.burned_fields),
                                                 keys(r.burned_keys),
                                                 escrow_blocks(r.escrow),
                                                 r.result,
                                                 r.error,
                                                 stored.previous_hash,
                                                 stored.hash};
        text += joined(fields, ",", csv_field) + "\r\n";
    }
    return text;
}

std::string records_json(const std::vector<StoredRecord>& records) {
    using nlohmann::json;
    // The explicit array and object types matter for empty input: a default json value would be
    // written as null, where a reader expects [] or {}.
    json list = json::array();
    for (const auto& stored : records) {
        const auto& r = stored.record;
        json identity = json::object();
        // Fields become members keyed by name, so if a name occurred twice the last value would
        // stay. Allocated values, keys and escrow blobs are arrays and keep their order and any
        // repeats.
        for (const auto& v : r.identity) identity[v.name] = v.value;
        json fields = json::object();
        for (const auto& v : r.burned_fields) fields[v.name] = v.value;
        json values = json::array();
        for (const auto& v : r.allocated) values.push_back({{"pool", v.pool}, {"value", v.value}});
        json burned_keys = json::array();
        for (const auto& k : r.burned_keys) {
            burned_keys.push_back(
                {{"block", k.block}, {"purpose", k.purpose}, {"fingerprint", k.fingerprint}});
        }
        json escrow = json::array();
        for (const auto& b : r.escrow) escrow.push_back({{"block", b.block}, {"cms", b.cms}});
        list.push_back({{"record", stored.sequence},
                        {"started", r.started},
                        {"ended", r.ended},
                        {"station", r.station},
                        {"operator", r.operator_name},
                        {"version", r.program_version},
                        {"manifest", r.manifest_path},
                        {"manifest_sha256", r.manifest_sha256},
                        {"board", r.board},
                        {"identity", identity},
                        {"allocated", values},
                        {"burned", {{"fields", fields}, {"keys", burned_keys}}},
                        {"escrow", escrow},
                        {"result", r.result},
                        {"error", r.error},
                        {"previous_hash", stored.previous_hash},
                        {"hash", stored.hash}});
    }
    // Bytes that are not valid UTF-8 are replaced by the replacement character. With the default
    // handler dump would throw, and one odd text in a record would stop the whole export.
    return list.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace orvex::cli
