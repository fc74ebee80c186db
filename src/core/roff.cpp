#include "core/roff.h"

#include <sstream>

namespace orvex::roff {
namespace {

constexpr std::size_t MAX_LINE = 80;

bool is_request(const std::string& line) {
    return !line.empty() && (line.front() == '.' || line.front() == '\'');
}

// A text line broken at blanks into lines of at most MAX_LINE bytes where the words allow; a
// piece that would begin with a control character is kept as text.
void append_wrapped(std::string& out, const std::string& line) {
    std::istringstream words(line);
    std::string word;
    std::string current;
    auto flush = [&] {
        out += (is_request(current) ? "\\&" : "") + current + "\n";
        current.clear();
    };
    while (words >> word) {
        if (!current.empty() && current.size() + 1 + word.size() > MAX_LINE) flush();
        current += (current.empty() ? "" : " ") + word;
    }
    if (!current.empty()) flush();
}

}  // namespace

std::string text(const std::string& text) {
    std::string out;
    bool line_start = true;
    for (const char c : text) {
        if (line_start && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\') {
            out += "\\e";
        } else {
            out += c;
        }
        line_start = c == '\n';
    }
    return out;
}

std::string name(const std::string& name) {
    std::string out = "\\fB";
    for (const char c : name) {
        out += c == '-' ? std::string("\\-") : std::string(1, c);
    }
    return out + "\\fR";
}

std::string wrap_long_lines(const std::string& page) {
    std::istringstream lines(page);
    std::string line;
    std::string out;
    bool no_fill = false;
    bool tag_line = false;
    while (std::getline(lines, line)) {
        const bool keep = no_fill || tag_line || is_request(line) || line.size() <= MAX_LINE ||
                          line.front() == ' ';
        tag_line = line == ".TP";
        if (line == ".nf") no_fill = true;
        if (line == ".fi") no_fill = false;
        if (keep) {
            out += line + "\n";
        } else {
            append_wrapped(out, line);
        }
    }
    return out;
}

}  // namespace orvex::roff
