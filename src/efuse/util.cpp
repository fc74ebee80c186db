/*
 * Small helpers for hexadecimal text, bit counts and name lists, and a reader that loads an SDK
 * configuration file into a map once, at construction, so that later lookups do not touch the
 * file.
 */
#include "efuse/util.h"

#include <bit>
#include <fstream>
#include <set>

#include "core/fatal_error.h"

namespace orvex {

std::string hexify(std::span<const std::uint8_t> data, std::string_view separator) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The separator goes before each byte but the first: 0x0A, 0xFF with ":" gives "0a:ff",
        // and empty data gives an empty text.
        if (i) text += separator;
        text += DIGITS[data[i] >> 4];
        text += DIGITS[data[i] & 0xF];
    }
    return text;
}

int popcnt(std::uint64_t value) {
    return std::popcount(value);
}

void check_duplicate_name_in_list(const std::vector<std::string>& names) {
    std::set<std::string> seen;
    std::string repeated;
    for (const auto& name : names) {
        // insert reports false for a name already seen, so A, B, A, A lists 'A' twice.
        if (seen.insert(name).second) continue;
        repeated += (repeated.empty() ? "'" : ", '") + name + "'";
    }
    if (!repeated.empty()) throw FatalError("Found repeated [" + repeated + "] in the name list.");
}

namespace {

std::string strip(const std::string& text, const char* chars) {
    const auto first = text.find_first_not_of(chars);
    // A text made up only of `chars` has no first position to cut from; substr would throw on
    // npos.
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(chars);
    return text.substr(first, last - first + 1);
}

}  // namespace

SdkConfig::SdkConfig(const std::optional<std::filesystem::path>& path) {
    if (!path) return;
    std::ifstream in(*path);
    if (!in) throw FatalError("Cannot read SDK configuration file " + path->string());
    std::string line;
    while (std::getline(in, line)) {
        // Tested before trimming, so only a # in the first column marks a comment.
        if (line.starts_with("#")) continue;
        line = strip(line, " \t\r\n\f\v");
        // The first = splits the line; any later one stays in the value.
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        // Compared before the quotes are stripped, so a quoted "y" stays text and does not become
        // true. A name given twice keeps its last value.
        if (value == "y")
            options_[name] = true;
        else
            options_[name] = strip(value, "\"");
    }
}

SdkConfig::Value SdkConfig::operator[](const std::string& name) const {
    // find, unlike the map's own operator[], adds no entry for an unknown name.
    const auto it = options_.find(name);
    return it == options_.end() ? Value(false) : it->second;
}

}  // namespace orvex
