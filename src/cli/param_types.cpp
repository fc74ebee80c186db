/*
 * Turns the words of an argument into checked pairs or groups and builds the usage texts that go
 * with them. Bad input leaves these functions as a UsageError holding the reason; a command's
 * conversion can catch it and hand the text to bad_value, which puts the argument's metavar in
 * front. No state is kept between calls.
 */
#include "cli/param_types.h"

#include <algorithm>

#include "cli/usage_error.h"
#include "core/closest_names.h"
#include "ops/list_form.h"

namespace orvex {
namespace {

void check_name(const std::string& name, const std::vector<std::string>& accepted_names) {
    if (std::find(accepted_names.begin(), accepted_names.end(), name) == accepted_names.end()) {
        const std::string hint = did_you_mean(name, accepted_names);
        throw UsageError("Invalid eFuse name '" + name + "'. Available eFuse names: " +
                         list_form(accepted_names) + (hint.empty() ? "" : "\n" + hint));
    }
}

}  // namespace

std::vector<EfuseValuePair> efuse_value_pairs(const std::vector<std::string>& words,
                                              const std::vector<std::string>& accepted_names) {
    if (words.empty()) {
        throw UsageError("Missing eFuse name and value pair.");
    }
    if (words.size() == 1) {
        // A lone name becomes a pair with nullopt, which keeps "no value" distinct from an empty
        // value text. Whether the field accepts that is left to the caller.
        check_name(words[0], accepted_names);
        return {{words[0], std::nullopt}};
    }
    if (words.size() % 2 != 0) {
        throw UsageError("The list does not have a valid pair (name value) " + tuple_form(words));
    }
    std::vector<EfuseValuePair> pairs;
    // The size is even here, so words[i + 1] exists. For A 1 B 2 A 3 the third round finds A
    // already stored and overwrites its value, giving A=3, B=2.
    for (std::size_t i = 0; i < words.size(); i += 2) {
        check_name(words[i], accepted_names);
        const auto same_name = std::find_if(
            pairs.begin(), pairs.end(), [&](const auto& pair) { return pair.first == words[i]; });
        if (same_name != pairs.end()) {
            same_name->second = words[i + 1];
        } else {
            pairs.emplace_back(words[i], words[i + 1]);
        }
    }
    return pairs;
}

std::string repeated_metavar(const std::string& metavar) {
    return "[" + metavar + "] ...";
}

std::string tuple_metavar(const std::string& metavar, std::optional<std::size_t> max_arity) {
    if (!max_arity) {
        return repeated_metavar(metavar);
    }
    return repeated_metavar(metavar) + " (max " + std::to_string(*max_arity) + " groups)";
}

std::vector<std::vector<std::string>> tuple_groups(const std::vector<std::string>& words,
                                                   std::size_t arity,
                                                   std::optional<std::size_t> max_arity) {
    const std::string count = std::to_string(words.size());
    // With max_arity 2 and arity 2, four words pass and six are refused. This test comes before
    // the one for whole groups, so five words get the "at most" message.
    if (max_arity && words.size() > *max_arity * arity) {
        throw UsageError("Expected at most " + std::to_string(*max_arity) + " groups (" +
                         std::to_string(arity) + " values each), got " + count +
                         " (values: " + tuple_form(words) + ")");
    }
    // arity must not be zero: it is the divisor here and the step of the loop below. An empty list
    // passes and gives no groups.
    if (words.size() % arity != 0) {
        throw UsageError("Expected multiple of " + std::to_string(arity) + " values, got " + count +
                         " (values: " + tuple_form(words) + ")");
    }
    std::vector<std::vector<std::string>> groups;
    for (std::size_t i = 0; i < words.size(); i += arity) {
        groups.emplace_back(words.begin() + static_cast<long>(i),
                            words.begin() + static_cast<long>(i + arity));
    }
    return groups;
}

std::string joined(const std::vector<std::string>& names) {
    // Help texts join every field name of a chip: one allocation, no temporary per name.
    std::size_t size = 0;
    // Two characters per name cover the separators, with two to spare at the end: A and BC reserve
    // 7 for the 5 characters of "A, BC".
    for (const std::string& name : names) size += name.size() + 2;
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i != 0) text += ", ";
        text += names[i];
    }
    return text;
}

void bad_value(const std::string& metavar, const std::string& reason) {
    throw UsageError("Invalid value for '" + metavar + "': " + reason);
}

}  // namespace orvex
