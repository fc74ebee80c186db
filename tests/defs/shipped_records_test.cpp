// The record tables made at build time from the shipped definition files: a run takes a file's
// records from them only when its text is the shipped one, and they hold exactly what libyaml
// reads from the file.
#include "efuse/definitions/shipped_records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "efuse/definitions/efuse_fields_base.h"

namespace orvex::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kDefsDir = fs::path(ORVEX_SOURCE_DIR) / "efuse_defs";

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ShippedRecords, EveryShippedFileHasTheRecordsLibyamlReads) {
    std::set<std::string> tables;
    for (const shipped::FileTable& table : shipped::file_tables())
        tables.insert(std::string(table.name));
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(kDefsDir)) {
        if (entry.path().extension() != ".yaml") continue;
        ++files;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        EXPECT_TRUE(tables.count(name));
        const std::optional<std::vector<Field>> shipped = shipped_records(file_text(entry.path()));
        ASSERT_TRUE(shipped);
        const std::vector<Field> read = definition_file_records(entry.path().string());
        ASSERT_EQ(shipped->size(), read.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            SCOPED_TRACE(read[i].name);
            EXPECT_EQ((*shipped)[i], read[i]);
        }
    }
    EXPECT_EQ(tables.size(), files);
}

TEST(ShippedRecords, AnyOtherTextIsNotInTheTables) {
    const std::string text = file_text(kDefsDir / "sorvin.yaml");
    ASSERT_TRUE(shipped_records(text));
    std::string changed = text;
    changed[changed.find("len: 1,")] = ' ';  // one byte
    for (const std::string& other :
         {text + "\n", text.substr(0, text.size() - 1), changed, std::string()}) {
        EXPECT_FALSE(shipped_records(other));
    }
}

}  // namespace
}  // namespace orvex::testing
