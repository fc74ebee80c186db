#pragma once

// Helpers for running the read commands of the built program on virtual chips.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "support/every_chip.h"
#include "support/program_run.h"

namespace orvex::testing {

inline const std::vector<std::string>& all_chips() {
    static const std::vector<std::string> chips = [] {
        std::vector<std::string> keys;
        for (std::string_view key : every_chip_key()) keys.emplace_back(key);
        return keys;
    }();
    return chips;
}

inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// What the command printed: standard output after the banner line of the (first) command.
inline std::string after_banner(const std::string& out, const std::string& command) {
    const std::string banner = "=== Run \"" + command + "\" command ===\n";
    const std::size_t at = out.find(banner);
    return at == std::string::npos ? "<no banner in: " + out + ">" : out.substr(at + banner.size());
}

inline std::string ljust(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// A virtual eFuse file: the controller's register space in reverse byte order, so that the
// 32-bit register at offset o is bytes size-o-4 .. size-o-1, most significant byte first.
class EfuseImage {
  public:
    explicit EfuseImage(std::size_t size) : bytes_(size, '\0') {}

    EfuseImage& word(std::uint32_t offset, std::uint32_t value) {
        const std::size_t at = bytes_.size() - offset - 4;
        for (int i = 0; i < 4; ++i) {
            bytes_[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
        }
        return *this;
    }
    EfuseImage& words(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> list) {
        for (const auto& [offset, value] : list) word(offset, value);
        return *this;
    }
    void save(const std::filesystem::path& file) const { write_file(file, bytes_); }

  private:
    std::string bytes_;
};

}  // namespace orvex::testing
