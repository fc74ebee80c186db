#pragma once

#include <string>
#include <vector>

// The text form of name lists in messages: each item in single quotes, separated by ", ".
namespace orvex {

// A list: "['A', 'B']".
std::string list_form(const std::vector<std::string>& items);
// Words received from the command line: "('A', 'B')", a single word as "('A',)".
std::string tuple_form(const std::vector<std::string>& items);

}  // namespace orvex
