#include "core/closest_names.h"

#include <algorithm>
#include <cctype>

namespace orvex {
namespace {

char folded(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Edits between the two texts, case ignored (optimal string alignment distance).
std::size_t edit_distance(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) &&
                folded(a[i - 2]) == folded(b[j - 1])) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[n][m];
}

// Shorter starts of names are no guess at what was meant.
constexpr std::size_t kShortestStart = 3;

bool starts_with(std::string_view name, std::string_view start) {
    if (start.size() > name.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i) {
        if (folded(name[i]) != folded(start[i])) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> closest_names(std::string_view word,
                                       const std::vector<std::string>& names) {
    // A third of the word may be wrong, at least one character and at most three.
    const std::size_t limit = std::clamp<std::size_t>(word.size() / 3, 1, 3);
    std::size_t best = limit + 1;
    std::vector<std::string> found;
    for (const std::string& name : names) {
        const std::size_t distance = edit_distance(word, name);
        if (distance > limit || distance > best ||
            std::find(found.begin(), found.end(), name) != found.end()) {
            continue;
        }
        if (distance < best) {
            best = distance;
            found.clear();
        }
        found.push_back(name);
    }
    // A word that is the start of a name was likely cut short ("XTS_AES_128" for
    // 'XTS_AES_128_KEY'), however many characters are missing.
    if (found.empty() && word.size() >= kShortestStart) {
        for (const std::string& name : names) {
            if (starts_with(name, word) &&
                std::find(found.begin(), found.end(), name) == found.end())
                found.push_back(name);
        }
    }
    // Many names equally near ("BLOCK99": BLOCK0, BLOCK4, ...) are no guess at what was meant.
    if (found.size() > 2) found.clear();
    return found;
}

std::string did_you_mean(std::string_view word, const std::vector<std::string>& names) {
    const std::vector<std::string> found = closest_names(word, names);
    if (found.empty()) return "";
    std::string text = "Did you mean ";
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (i != 0) text += " or ";
        text += "'" + found[i] + "'";
    }
    return text + "?";
}

}  // namespace orvex
