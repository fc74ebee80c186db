#include "efuse/custom_table/csv_fuse_table.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <unordered_map>

#include "core/log.h"
#include "efuse/custom_table/environment_expansion.h"
#include "efuse/custom_table/table_errors.h"

namespace orvex {
namespace {

// Keeps empty lines, so a line's index plus one is its number in the user's text: "a\n\nb" gives
// "a", "" and "b". A break at the very end adds no further line.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r') {
            line += c;
            continue;
        }
        // A "\r\n" pair is one break; counted as two it would push the line numbers in error
        // messages off.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        lines.push_back(std::move(line));
        // A moved-from string has an unspecified value, so it is emptied before it collects the
        // next line.
        line.clear();
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

// A reference left at the start of a line names a variable that is not set; it would otherwise
// be read as a field name.
void refuse_unknown_variable(const std::string& line) {
    if (line.size() < 2 || line[0] != '$') return;
    // Only a letter or underscore after the dollar sign counts as the start of a variable name, so
    // "$5" passes.
    if (!std::isalpha(static_cast<unsigned char>(line[1])) && line[1] != '_') return;
    std::size_t end = 1;
    while (end < line.size() &&
           (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_'))
        ++end;
    throw InputError("unknown variable '" + line.substr(1, end - 1) + "'");
}

std::string underscored(std::string name) {
    for (char& c : name)
        if (c == '.') c = '_';
    return name;
}

// Adds the line number to an InputError, while other exceptions are logged and passed on
// unchanged. The row keeps the expanded, trimmed line for later messages.
FuseDefinition parse_line(const std::string& line, int number) {
    try {
        FuseDefinition row = FuseDefinition::from_csv(line);
        row.line_number = number;
        row.line = line;
        return row;
    } catch (const InputError& e) {
        throw InputError("Error at line " + std::to_string(number) + ": " + e.what());
    } catch (...) {
        log::error("Unexpected error parsing line " + std::to_string(number) + ": " + line);
        throw;
    }
}

// Rows without a start follow the previous row of the same block; every comment gets the
// row's bit range.
void place(std::vector<FuseDefinition>& rows) {
    // `end` is the first free bit after the row just handled, and it returns to 0 when the block
    // changes. Two rows of 8 and 16 bits without a start thus get bits 0-7 and 8-23. An explicit
    // start moves `end` too, so the rows that follow continue from there.
    std::int64_t end = 0;
    const FuseDefinition* previous = nullptr;
    for (FuseDefinition& row : rows) {
        if (previous && previous->efuse_block != row.efuse_block) end = 0;
        if (!row.bit_start) row.bit_start = end;
        end = *row.bit_start + *row.bit_count;
        previous = &row;
    }
    for (FuseDefinition& row : rows)
        row.comment +=
            " (" + std::to_string(*row.bit_start) + "-" + std::to_string(row.bit_end()) + ")";
}

void fill_continuation_names(std::vector<FuseDefinition>& rows) {
    // The first row has no predecessor to take a name from, so an empty name there is an error.
    // Going forward from the second row lets a run of empty names inherit the same one: "A", "",
    // "" becomes three rows named "A".
    if (!rows.empty() && rows.front().field_name.empty())
        throw InputError("Error at line " + std::to_string(rows.front().line_number) + ": '" +
                         rows.front().line + "' missing field name");
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i].field_name.empty()) rows[i].field_name = rows[i - 1].field_name;
}

// A field written on several rows becomes NAME_0, NAME_1, ...; so do its alternative names.
void number_continued_fields(std::vector<FuseDefinition>& rows) {
    std::unordered_map<std::string, int> count;
    for (const FuseDefinition& row : rows) ++count[row.field_name];
    std::unordered_map<std::string, int> next;
    for (FuseDefinition& row : rows) {
        if (count[row.field_name] < 2) continue;
        const std::string suffix = "_" + std::to_string(next[row.field_name]++);
        row.field_name += suffix;
        std::string alt_names;
        for (std::size_t start = 0; start < row.alt_names.size();) {
            const std::size_t blank = row.alt_names.find(' ', start);
            const std::size_t end = blank == std::string::npos ? row.alt_names.size() : blank;
            if (end > start) alt_names += row.alt_names.substr(start, end - start) + suffix;
            if (end < row.alt_names.size()) alt_names += ' ';
            start = end + 1;
        }
        row.alt_names = alt_names;
    }
    for (FuseDefinition& row : rows) {
        row.field_name = underscored(row.field_name);
        row.alt_names = underscored(row.alt_names);
    }
}

bool is_dotted(const FuseDefinition& row) {
    return row.field_name.find('.') != std::string::npos;
}

// "A" and "A.B" for "A.B.C", and the name itself when `with_full_name`.
std::vector<std::string> dotted_prefixes(const std::string& name, bool with_full_name) {
    std::vector<std::string> prefixes;
    for (std::size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1))
        prefixes.push_back(name.substr(0, dot));
    if (with_full_name) prefixes.push_back(name);
    return prefixes;
}

// How row p lies against row n: "included in", "intersected with", "wraps" or "ok".
std::string relation(const FuseDefinition& p, const FuseDefinition& n) {
    // Both ends of a range belong to it. Against n at 8-15, a p at 8-11 is "included in", 12-19 is
    // "intersected with" and 0-31 "wraps". Equal ranges count as "included in", since that test
    // comes first, and a p that shares one end with n but is longer is "intersected with".
    const std::int64_t left = n.bit_start.value_or(0), right = n.bit_end();
    const std::int64_t start = p.bit_start.value_or(0), end = p.bit_end();
    const bool start_in = left <= start && start <= right;
    const bool end_in = left <= end && end <= right;
    if (start_in && end_in) return "included in";
    if (start_in || end_in) return "intersected with";
    if (start <= left && end >= right) return "wraps";
    return "ok";
}

[[noreturn]] void fail_overlap(const FuseDefinition& p, const std::string& how,
                               const FuseDefinition& n) {
    throw InputError("Field at " + row_text(p) + " " + how + " " + row_text(n));
}

}  // namespace

CSVFuseTable CSVFuseTable::from_csv(const std::string& text) {
    CSVFuseTable table;
    int number = 0;
    for (const std::string& raw : split_lines(text)) {
        // Skipped lines are counted as well, so the number matches the user's text.
        ++number;
        // Expansion comes before the blank and "#" tests, so a variable's value can supply a whole
        // row or turn the line into a comment.
        const std::string expanded = expand_environment_variables(raw);
        refuse_unknown_variable(expanded);
        const std::string line = trim_white_space(expanded);
        if (line.empty() || line[0] == '#') continue;
        table.rows.push_back(parse_line(line, number));
    }
    place(table.rows);
    // Has to run before the names are filled in: afterwards each continuation row would look like
    // a duplicate of the row it continues.
    table.verify_duplicate_name();
    fill_continuation_names(table.rows);
    number_continued_fields(table.rows);
    // Numbering and underscores can create new clashes: "A" on two rows becomes "A_0" and "A_1",
    // which collides with a row that was already named "A_0".
    table.verify_duplicate_name();
    return table;
}

void CSVFuseTable::verify_duplicate_name() const {
    std::unordered_map<std::string, int> occurrences;
    for (const FuseDefinition& row : rows) {
        const std::string name = row.field_name + row.group;
        ++occurrences[name];
        if (name.find('.') != std::string::npos) ++occurrences[underscored(name)];
    }
    bool printed = false;
    for (const FuseDefinition& row : rows) {
        const std::string name = row.field_name + row.group;
        if (name.empty() || occurrences[name] < 2) continue;
        log::print("Field at " + row_text(row) + " have duplicate field_name");
        printed = true;
    }
    if (printed) throw InputError("Field names must be unique");
}

void CSVFuseTable::verify(const std::string& type_table) const {
    for (const FuseDefinition& row : rows) row.verify();
    verify_duplicate_name();
    // Compares addresses to leave out the row itself, so a row can't serve as its own parent.
    const auto same_block_named = [this](const FuseDefinition& of, const std::string& name) {
        for (const FuseDefinition& row : rows)
            if (&row != &of && row.efuse_block == of.efuse_block && row.field_name == name)
                return true;
        return false;
    };
    // "A.B.C" needs both "A" and "A.B" as rows in the same block.
    if (type_table != "custom_table") {
        for (const FuseDefinition& row : rows)
            for (const std::string& parent : dotted_prefixes(row.field_name, false))
                if (!same_block_named(row, parent)) throw InputError(parent + " is not found");
    }
    for (const FuseDefinition& p : rows) {
        // Two rules share this loop. Rows without dots must not overlap each other at all. A
        // dotted row is compared only with the rows named in `parents` and must lie wholly inside
        // them: "A.B" at 8-15 under "A" at 0-7 has the relation "ok" and is therefore "out of
        // range". A plain p skips a dotted n, because that pair is judged when the dotted row is
        // p.
        const std::vector<std::string> parents = dotted_prefixes(p.field_name, true);
        for (const FuseDefinition& n : rows) {
            if (&p == &n || p.efuse_block != n.efuse_block) continue;
            const std::string how = relation(p, n);
            if (!is_dotted(p)) {
                if (!is_dotted(n) && how != "ok") fail_overlap(p, how, n);
                continue;
            }
            if (std::find(parents.begin(), parents.end(), n.field_name) == parents.end()) continue;
            if (how == "intersected with") fail_overlap(p, how, n);
            if (how != "included in") fail_overlap(p, "out of range", n);
        }
    }
}

}  // namespace orvex
