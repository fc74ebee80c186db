/*
 * Expands "@path" words of a command line into the words written in that file.
 * expand_file_arguments reads each file under a size bound, hands its text to split_argument_text,
 * and puts the resulting words where the "@path" word stood, so order is kept. Failures surface as
 * UsageError naming the file.
 */
#include "cli/argument_files.h"

#include "cli/usage_error.h"
#include "core/bounded_file.h"

namespace orvex {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// An argument file holds command-line words; a megabyte is far more than any command line, and
// the bound keeps a wrong path (a device, an endless pipe) from being read without end.
constexpr std::size_t MAX_ARGUMENT_FILE_BYTES = 1 << 20;

std::string read_argument_file(const std::string& path) {
    BoundedFile file = read_bounded_file(path, MAX_ARGUMENT_FILE_BYTES, FileKinds::regular_only);
    if (!file.ok())
        throw UsageError("Cannot read argument file '" + path + "': " + file.error + ".");
    return std::move(file.contents);
}

}  // namespace

std::vector<std::string> split_argument_text(std::string_view text, const std::string& source) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word.empty() so that '' or "" still yields an empty word. Quotes do not end
    // a word either: a"b c"d becomes the single word ab cd.
    bool in_word = false;
    std::size_t i = 0;
    const auto fail = [&source](const std::string& what) {
        throw UsageError("Argument file '" + source + "': " + what);
    };
    while (i < text.size()) {
        const char c = text[i];
        if (is_blank(c)) {
            if (in_word) {
                words.push_back(word);
                word.clear();
                in_word = false;
            }
            ++i;
        } else if (c == '#' && !in_word) {
            // Stops on the line break itself, which the next pass skips as a blank.
            while (i < text.size() && text[i] != '\n') {
                ++i;
            }
        } else if (c == '\'') {
            const std::size_t end = text.find('\'', i + 1);
            if (end == std::string_view::npos) {
                fail("unterminated single quote.");
            }
            word.append(text.substr(i + 1, end - i - 1));
            in_word = true;
            i = end + 1;
        } else if (c == '"') {
            in_word = true;
            ++i;
            for (;;) {
                if (i >= text.size()) {
                    fail("unterminated double quote.");
                }
                if (text[i] == '"') {
                    ++i;
                    break;
                }
                if (text[i] == '\\' && i + 1 < text.size() &&
                    (text[i + 1] == '"' || text[i + 1] == '\\')) {
                    ++i;
                }
                word += text[i++];
            }
        } else if (c == '\\') {
            if (i + 1 >= text.size()) {
                fail("a backslash ends the file.");
            }
            // A joined line adds nothing and leaves in_word alone, so a word may continue across
            // the break.
            if (text[i + 1] == '\n') {
                i += 2;
                continue;
            }
            if (text.substr(i + 1, 2) == "\r\n") {
                i += 3;
                continue;
            }
            word += text[i + 1];
            in_word = true;
            i += 2;
        } else {
            word += c;
            in_word = true;
            ++i;
        }
    }
    if (in_word) {
        words.push_back(word);
    }
    return words;
}

std::vector<std::string> expand_file_arguments(const std::vector<std::string>& words) {
    std::vector<std::string> expanded;
    for (const std::string& word : words) {
        // A lone "@" names no path and passes through as an ordinary word.
        if (word.size() < 2 || word[0] != '@') {
            expanded.push_back(word);
            continue;
        }
        const std::string path = word.substr(1);
        for (std::string& inner : split_argument_text(read_argument_file(path), path)) {
            // Tested after quotes are removed, so quoting a leading '@' does not exempt the word.
            if (!inner.empty() && inner[0] == '@') {
                throw UsageError("Argument file '" + path + "' names another argument file '" +
                                 inner + "': argument files cannot be nested.");
            }
            expanded.push_back(std::move(inner));
        }
    }
    return expanded;
}

}  // namespace orvex
