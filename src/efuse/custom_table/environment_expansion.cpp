/*
 * Scans the text once from left to right, copying plain characters and replacing references.
 * Values go straight to the output and are not scanned again, so a "$" inside a value stays
 * literal.
 */
#include "efuse/custom_table/environment_expansion.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace orvex {

std::string expand_environment_variables(const std::string& text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '$') {
            out += text[i++];
            continue;
        }
        std::string name;
        std::size_t end = i + 1;  // one past the reference
        if (end < text.size() && text[end] == '{') {
            const std::size_t close = text.find('}', end);
            // Without a closing brace the name stays empty and `end` stays on the "{", so just the
            // "$" is copied and scanning resumes at the brace.
            if (close != std::string::npos) {
                name = text.substr(end + 1, close - end - 1);
                end = close + 1;
            }
        } else {
            while (end < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
                name += text[end++];
        }
        // A variable set to an empty value isn't null, so its reference is replaced by nothing.
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value == nullptr) {
            // Not a reference, or to a variable that is not set: kept as written.
            out += text.substr(i, std::max(end, i + 1) - i);
            i = std::max(end, i + 1);
            continue;
        }
        out += value;
        i = end;
    }
    return out;
}

}  // namespace orvex
