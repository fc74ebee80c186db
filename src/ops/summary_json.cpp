#include "ops/summary_json.h"

#include <algorithm>
#include <array>

namespace orvex::commands {
namespace {

// The characters JSON text takes as they are: printable ASCII but the quote and the backslash.
constexpr std::array<bool, 256> NEEDS_NO_ESCAPE = [] {
    std::array<bool, 256> table{};
    for (int c = 0x20; c <= 0x7e; ++c) table[c] = c != '"' && c != '\\';
    return table;
}();

// Text that needs no escaping is written as it is; any other text is written by the library,
// so that escapes and the refusal of text that is not UTF-8 stay exactly its own.
void append_string(std::string& out, const std::string& text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return NEEDS_NO_ESCAPE[static_cast<unsigned char>(c)];
    });
    if (!plain) {
        out += nlohmann::json(text).dump(-1, ' ', true);
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

void append_scalar(std::string& out, const SummaryJsonValue& value) {
    struct Writer {
        std::string& out;
        void operator()(std::nullptr_t) const { out += "null"; }
        void operator()(bool b) const { out += b ? "true" : "false"; }
        void operator()(std::int64_t i) const { out += std::to_string(i); }
        void operator()(std::uint64_t u) const { out += std::to_string(u); }
        // Floating point in the library's own form.
        void operator()(double d) const { out += nlohmann::json(d).dump(-1, ' ', true); }
        void operator()(const std::string& text) const { append_string(out, text); }
    };
    std::visit(Writer{out}, value);
}

}  // namespace

std::string summary_json_text(const std::map<std::string, SummaryJsonEntry>& entries) {
    if (entries.empty()) return "{}";
    std::string out = "{\n";
    out.reserve(entries.size() * 512);  // an entry's text is a few hundred bytes
    bool first_entry = true;
    std::vector<const SummaryJsonEntry::value_type*> sorted;
    for (const auto& [name, members] : entries) {
        if (!first_entry) out += ",\n";
        first_entry = false;
        out += "    ";
        append_string(out, name);
        if (members.empty()) {
            out += ": {}";
            continue;
        }
        // An object's members are sorted by name (the summary gives them in that order).
        sorted.clear();
        for (const auto& member : members) sorted.push_back(&member);
        const auto by_name = [](const auto* a, const auto* b) { return a->first < b->first; };
        if (!std::is_sorted(sorted.begin(), sorted.end(), by_name))
            std::sort(sorted.begin(), sorted.end(), by_name);
        out += ": {\n";
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            out += "        ";
            append_string(out, sorted[i]->first);
            out += ": ";
            append_scalar(out, sorted[i]->second);
            out += i + 1 < sorted.size() ? ",\n" : "\n";
        }
        out += "    }";
    }
    out += "\n}";
    return out;
}

}  // namespace orvex::commands
