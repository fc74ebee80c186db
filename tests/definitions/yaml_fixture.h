/*
 * Builds the text of a definition file from a list of entries, so that tests state only the keys
 * they care about.
 */
#pragma once

#include <string>
#include <vector>

namespace orvex::testing {

// One entry of a definition file's EFUSES mapping, written as YAML flow mapping.
struct Entry {
    std::string name;
    int blk = 0, word = 0, pos = 0, len = 1;
    std::string type = "bool";
    // These go into the YAML unquoted, so a caller supplies any quotes: "7" is a number, "'0 1'" a
    // string. The type above is quoted by yaml().
    std::string wr_dis = "null", rd_dis = "null", alt = "''", dict = "''", desc = "'d'";
    std::string show = "y";

    std::string yaml() const {
        return "  " + name + ": {show: " + show + ", blk: " + std::to_string(blk) +
               ", word: " + std::to_string(word) + ", pos: " + std::to_string(pos) +
               ", len: " + std::to_string(len) + ", type: '" + type + "', wr_dis: " + wr_dis +
               ", rd_dis: " + rd_dis + ", alt: " + alt + ", dict: " + dict + ", desc: " + desc +
               "}\n";
    }
};

inline std::string definition_file(const std::vector<Entry>& entries) {
    std::string text = "VER_NO: 1a2b\nEFUSES:\n";
    for (const auto& e : entries) text += e.yaml();
    return text;
}

}  // namespace orvex::testing
