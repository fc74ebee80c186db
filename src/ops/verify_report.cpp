// verify-config's report: a table with a summary line, or one JSON document.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/log.h"
#include "ops/verify_config.h"
#include "orvex/errors.h"

namespace orvex {
namespace {

using Result = VerifyRow::Result;

// The minimum keeps the unsigned subtraction from wrapping: text already wider than the column
// comes back unchanged, with no padding. "ab" at width 5 gains three spaces.
std::string pad(const std::string& text, std::size_t width) {
    return text + std::string(width - std::min(width, text.size()), ' ');
}

// Only entries that stand in the manifest have a line above 0; the others are placed by their
// source, such as "record 3".
std::string where(const VerifyRow& row) {
    return row.line > 0 ? "line " + std::to_string(row.line) : row.source;
}

// A note follows a match in parentheses and any other result after a colon; without a note the
// result text stands alone.
std::string result_with_note(const VerifyRow& row) {
    return std::string(VerifyRow::result_text(row.result)) +
           (row.note.empty() ? ""
                             : (row.result == Result::matches ? " (" : ": ") + row.note +
                                   (row.result == Result::matches ? ")" : ""));
}

std::string heading(const VerifyReport& report) {
    std::string text = "Checking the board against the manifest " + report.manifest;
    if (!report.records.empty()) {
        text += " and its record in " + report.records + " (board " + report.board + ")";
    }
    return text + ":";
}

void print_table(const VerifyReport& report) {
    // The starting widths hold the headings ("Expected" has 8 letters), so the columns still line
    // up when the report has no rows.
    std::size_t entry_width = 5, where_width = 5, board_width = 5, expected_width = 8;
    for (const VerifyRow& row : report.rows) {
        entry_width = std::max(entry_width, row.entry.size());
        where_width = std::max(where_width, where(row).size());
        board_width = std::max(board_width, row.board.size());
        expected_width = std::max(expected_width, row.expected.size());
    }
    log::print_text(heading(report));
    log::print_text("  " + pad("Entry", entry_width) + "  " + pad("From", where_width) + "  " +
                    pad("Board", board_width) + "  " + pad("Expected", expected_width) +
                    "  Result");
    std::size_t counts[3] = {0, 0, 0};
    for (const VerifyRow& row : report.rows) {
        // The enumerator's value is the index: matches 0, differs 1, not_checked 2. The summary
        // below reads the counts by these positions, so the enum's order and the array's size must
        // change together with it.
        ++counts[static_cast<int>(row.result)];
        log::print_text("  " + pad(row.entry, entry_width) + "  " + pad(where(row), where_width) +
                        "  " + pad(row.board, board_width) + "  " +
                        pad(row.expected, expected_width) + "  " + result_with_note(row));
    }
    log::print_text(std::to_string(report.rows.size()) + " checks: " + std::to_string(counts[0]) +
                    " match, " + std::to_string(counts[1]) + " differ, " +
                    std::to_string(counts[2]) + " not checked.");
    // Rows that were not checked don't hold this line back; a single differing row does.
    if (counts[1] == 0) log::print_text("The board matches the manifest " + report.manifest + ".");
}

nlohmann::json text_or_null(const std::string& text) {
    return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
}

void print_json(const VerifyReport& report) {
    nlohmann::json rows = nlohmann::json::array();
    for (const VerifyRow& row : report.rows) {
        rows.push_back({{"entry", row.entry},
                        {"line", row.line > 0 ? nlohmann::json(row.line) : nlohmann::json(nullptr)},
                        {"source", row.source},
                        {"board", row.board},
                        {"expected", row.expected},
                        {"result", VerifyRow::result_text(row.result)},
                        {"note", text_or_null(row.note)}});
    }
    // "matches" rests on the same test as the early return of finish_verify, so the document and
    // the exit code agree.
    const nlohmann::json doc = {{"manifest", report.manifest},
                                {"chip", report.chip},
                                {"board", text_or_null(report.board)},
                                {"records", text_or_null(report.records)},
                                {"matches", report.differences() == 0},
                                {"differences", report.differences()},
                                {"checks", rows}};
    log::print_text(doc.dump(4, ' ', true));
}

}  // namespace

void print_verify_report(const VerifyReport& report, const std::string& format) {
    // Every format other than "json" gives the table.
    if (format == "json") {
        print_json(report);
    } else {
        print_table(report);
    }
}

// This throws when there are differences, so the report has to be printed before the call.
void finish_verify(const VerifyReport& report) {
    if (report.differences() == 0) return;
    std::string names;
    for (const VerifyRow& row : report.rows) {
        if (row.result != Result::differs) continue;
        names += (names.empty() ? "" : ", ") + row.entry + " (" + where(row) + ")";
    }
    log::error("The board does not match the manifest " + report.manifest + ": " +
               std::to_string(report.differences()) + " difference" +
               (report.differences() == 1 ? "" : "s") + ", " + names + ".");
    throw ExitRequest(2);
}

}  // namespace orvex
