#pragma once

// Reads the project's own source tree as a graph of quoted and angled includes, for the tests of
// the layering rules.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace orvex {

struct SourceFile {
    std::string path;   // from the source folder: "src/ops/dump.cpp", "include/orvex/orvex.h"
    std::string layer;  // "ops", "cli", ...; "orvex" for include/; "main.cpp" for the entry
    std::string text;
    std::vector<std::string> includes;  // as written: "link/serial_link.h", "vector"
};

inline std::vector<std::string> includes_of(const std::string& text) {
    static const std::regex include_line(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::vector<std::string> includes;
    std::istringstream lines(text);
    std::smatch match;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, match, include_line)) includes.push_back(match[1]);
    return includes;
}

// The layer an include names, or "" for a system or library header. Our includes are written
// from src/ ("efuse/model/...") or, for the library interface, from include/ ("orvex/...").
inline std::string layer_of_include(const std::string& include) {
    const auto slash = include.find('/');
    if (slash == std::string::npos) return "";
    const std::string first = include.substr(0, slash);
    if (first == "orvex") return first;
    return std::filesystem::is_directory(std::filesystem::path(ORVEX_SOURCE_DIR) / "src" / first)
               ? first
               : "";
}

// The chip family a file of src/chips/ belongs to ("src/chips/<key>/..." or "src/chips/<key>.*");
// "" for the chip list and for files outside src/chips/.
inline std::string chip_of_file(const std::string& path) {
    const std::string prefix = "src/chips/";
    if (!path.starts_with(prefix)) return "";
    const std::string rest = path.substr(prefix.size());
    const std::string chip = rest.substr(0, rest.find_first_of("/."));
    return chip == "chip_list" ? "" : chip;
}

// "<line>: <key>" for each line (from 1) that names one of the chips by its key: as a string,
// "<key>", or as its namespace, <key>::.
inline std::vector<std::string> lines_naming_chips(const std::string& text,
                                                   const std::vector<std::string_view>& keys) {
    std::string any;
    for (std::string_view key : keys) any += (any.empty() ? "" : "|") + std::string(key);
    const std::regex named("\"(" + any + ")\"|\\b(" + any + ")::");
    std::vector<std::string> found;
    std::istringstream lines(text);
    std::smatch match;
    int number = 0;
    for (std::string line; std::getline(lines, line);)
        if (++number, std::regex_search(line, match, named))
            found.push_back(std::to_string(number) + ": " +
                            (match[1].matched ? match[1] : match[2]).str());
    return found;
}

inline std::string layer_of_file(const std::string& path) {
    if (path.starts_with("include/")) return "orvex";
    const std::string rest = path.substr(std::string("src/").size());
    const auto slash = rest.find('/');
    return slash == std::string::npos ? rest : rest.substr(0, slash);
}

inline std::vector<SourceFile> read_source_tree(const std::filesystem::path& root) {
    std::vector<SourceFile> files;
    for (const char* top : {"src", "include"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / top)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            SourceFile file;
            file.path = entry.path().lexically_relative(root).generic_string();
            file.layer = layer_of_file(file.path);
            file.text = text.str();
            file.includes = includes_of(file.text);
            files.push_back(std::move(file));
        }
    return files;
}

}  // namespace orvex
