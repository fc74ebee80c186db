#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Parameter types of the shared commands: they check the words of a command's argument while the
// line is parsed and throw UsageError with the reason.
namespace orvex {

// One pair of burn-efuse: the name as typed and the value text (absent for a lone name).
using EfuseValuePair = std::pair<std::string, std::optional<std::string>>;

// The words of burn-efuse as name/value pairs, in order. A name given twice keeps the place of
// its first pair and the value of its last. Every name must be among `accepted_names`.
std::vector<EfuseValuePair> efuse_value_pairs(const std::vector<std::string>& words,
                                              const std::vector<std::string>& accepted_names);

// Usage text of an argument that repeats a group of values.
std::string repeated_metavar(const std::string& metavar);
std::string tuple_metavar(const std::string& metavar, std::optional<std::size_t> max_arity);

// The words cut into groups of `arity`, at most `max_arity` groups when given.
std::vector<std::vector<std::string>> tuple_groups(const std::vector<std::string>& words,
                                                   std::size_t arity,
                                                   std::optional<std::size_t> max_arity);

// The names joined by ", ".
std::string joined(const std::vector<std::string>& names);

// A usage error about the value of the argument shown as `metavar`.
[[noreturn]] void bad_value(const std::string& metavar, const std::string& reason);

}  // namespace orvex
