/*
 * Reads values out of a parsed command and judges the texts typed for options and parameters. A
 * check returns an error text for the user, or an empty string when the value is fine. Integer
 * checks and conversions share integer_of, and times share seconds_of, so a text that passes its
 * check also converts. The file checks create and change nothing; they report problems before a
 * command relies on the path.
 */
#include "cli/command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>

#include "core/fatal_error.h"
#include "efuse/integer_text.h"

namespace orvex::cli {

NameList name_list(std::vector<std::string> names) {
    return std::make_shared<const std::vector<std::string>>(std::move(names));
}

// The cut keeps the period and drops the space after it: "Burn a bit. Then check." gives "Burn a
// bit.". A first paragraph without ". " is shown whole.
std::string CommandSpec::shown_short_help() const {
    if (!short_help.empty()) {
        return short_help;
    }
    const std::string first_paragraph = help.substr(0, help.find("\n\n"));
    const std::size_t sentence_end = first_paragraph.find(". ");
    return sentence_end == std::string::npos ? first_paragraph
                                             : first_paragraph.substr(0, sentence_end + 1);
}

// An absent key reads as false, the same as a flag stored as "false".
bool ParsedCommand::flag(const std::string& dest) const {
    const auto it = options.find(dest);
    return it != options.end() && it->second == "true";
}

// An option stored with an empty value is still returned; nullopt means that the key is absent.
std::optional<std::string> ParsedCommand::option(const std::string& dest) const {
    const auto it = options.find(dest);
    if (it == options.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::vector<std::string> ParsedCommand::words(const std::string& name) const {
    const auto it = positionals.find(name);
    return it == positionals.end() ? std::vector<std::string>{} : it->second;
}

namespace {

// Gives nothing both for text that is no integer and for one outside 64 bits, so callers can't
// tell the two apart.
std::optional<long long> integer_of(const std::string& value) {
    const std::optional<BigInt> number = parse_integer(value, IntegerForm::typed);
    if (number && number->fits_int64()) return number->to_int64();
    return std::nullopt;
}

}  // namespace

std::string check_integer(const std::string& value) {
    return integer_of(value) ? std::string() : "'" + value + "' is not a valid integer.";
}

long long integer_value(const std::string& value) {
    if (const std::optional<long long> number = integer_of(value)) return *number;
    throw FatalError(check_integer(value));
}

std::string check_baud_rate(const std::string& value) {
    const std::optional<long long> number = integer_of(value);
    // The upper bound lets a caller narrow the number to int without changing it.
    if (!number || *number <= 0 || *number > std::numeric_limits<int>::max()) {
        return "'" + value + "' is not a valid baud rate (a positive whole number).";
    }
    return {};
}

std::optional<std::chrono::milliseconds> seconds_of(const std::string& value) {
    // Whole or decimal seconds, up to a day; thousandths at most. Checked by hand, not with
    // std::regex: every run reads the default, and building the expression cost more than the
    // rest of the option parsing.
    const std::size_t dot = value.find('.');
    // Without a dot, substr gets npos as its length and takes the whole text.
    const std::string_view whole = std::string_view(value).substr(0, dot);
    const std::string_view fraction =
        dot == std::string::npos ? std::string_view() : std::string_view(value).substr(dot + 1);
    const auto digits = [](std::string_view text, std::size_t most) {
        return !text.empty() && text.size() <= most &&
               text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // Empty parts fail, so ".5" and "5." are refused. Five digits are enough for the 86400 seconds
    // of a day, and these short digit runs keep the arithmetic below far from overflow.
    if (!digits(whole, 5) || (dot != std::string::npos && !digits(fraction, 3))) {
        return std::nullopt;
    }
    std::int64_t thousandths = fraction.empty() ? 0 : *parse_int64(fraction, IntegerForm::typed);
    // Scales the fraction by its missing digits: "2.5" gives 5, then 500, so 2500 ms in all;
    // "2.05" gives 5, then 50, so 2050 ms.
    for (std::size_t i = fraction.size(); i < 3; ++i) thousandths *= 10;
    const std::int64_t ms = *parse_int64(whole, IntegerForm::typed) * 1000 + thousandths;
    // Catches what the digit count lets through, such as "0", "0.000" and "86400.001".
    if (ms <= 0 || ms > 86'400'000) return std::nullopt;
    return std::chrono::milliseconds(ms);
}

std::string check_seconds(const std::string& value) {
    return seconds_of(value) ? std::string()
                             : "'" + value +
                                   "' is not a valid time (seconds above 0, at most a day, e.g. "
                                   "10 or 2.5).";
}

std::string check_writable_file(const std::string& value) {
    namespace fs = std::filesystem;
    // With an error code these queries don't throw; one that fails counts as "no" and the next
    // test decides.
    std::error_code ec;
    const fs::path path(value);
    if (value.empty()) {
        return "The file name is empty.";
    }
    if (fs::is_directory(path, ec)) {
        return "File '" + value + "' is a directory.";
    }
    if (fs::exists(path, ec)) {
        // A pipe or a device could keep the run waiting for its reader.
        if (!fs::is_regular_file(path, ec)) return "File '" + value + "' is not a regular file.";
        return access(value.c_str(), W_OK) == 0 ? "" : "File '" + value + "' is not writable.";
    }
    // A bare name such as "out.bin" has no parent path, so the current directory is tested
    // instead.
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::is_directory(parent, ec) || access(parent.c_str(), W_OK) != 0) {
        return "File '" + value + "' cannot be created: directory '" + parent.string() +
               "' does not exist or is not writable.";
    }
    return {};
}

std::string check_readable_file(const std::string& value) {
    std::error_code ec;
    // Opening a directory read-only succeeds on POSIX systems, so it has to be ruled out before
    // the open below.
    if (std::filesystem::is_directory(value, ec)) {
        return "File '" + value + "' is a directory.";
    }
    // Without O_NONBLOCK, opening a pipe that nobody writes to would wait for a writer forever.
    const int fd = ::open(value.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return "Could not open file '" + value + "': " + std::strerror(errno) + ".";
    }
    ::close(fd);
    return {};
}

}  // namespace orvex::cli
