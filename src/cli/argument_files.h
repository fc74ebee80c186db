#pragma once

#include <string>
#include <string_view>
#include <vector>

// Argument files: a command-line word "@path" stands for the words written in the file at `path`.
//
// Words in a file follow shell-like rules:
//   - blanks (spaces, tabs, line breaks) separate words;
//   - '...' groups text literally, including blanks and backslashes;
//   - "..." groups text; inside it a backslash escapes only '"' and '\';
//   - outside quotes a backslash makes the next character literal; a backslash at the end of a
//     line joins the next line;
//   - a '#' that begins a word starts a comment that runs to the end of the line.
// Argument files do not nest: a word starting with '@' inside a file is an error, so a file can
// never pull in itself or grow without bound. A file that cannot be read, or an unterminated
// quote, is a usage error.
namespace orvex {

// Splits the text of an argument file into words; `source` names the file in error messages.
std::vector<std::string> split_argument_text(std::string_view text, const std::string& source);

// The words with every "@path" replaced by the words of that file.
std::vector<std::string> expand_file_arguments(const std::vector<std::string>& words);

}  // namespace orvex
