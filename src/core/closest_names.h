#pragma once

#include <string>
#include <string_view>
#include <vector>

// Suggestions for a mistyped name: the known names closest to it, compared without regard to
// case, so "dis_twai" finds 'DIS_TWAI' and "summry" finds 'summary'.
namespace orvex {

// The names nearest to `word` (fewest single-character edits, a swap of two neighbours counting
// as one), in the order of `names`; when none is near, the names that `word` is the start of.
// Empty when none is near enough to be meant, or when more than two are equally near.
std::vector<std::string> closest_names(std::string_view word,
                                       const std::vector<std::string>& names);

// "Did you mean 'A'?" or "Did you mean 'A' or 'B'?"; empty when no name is close.
std::string did_you_mean(std::string_view word, const std::vector<std::string>& names);

}  // namespace orvex
