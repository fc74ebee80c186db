// The read commands over every chip family's real eFuse set on a blank chip.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "assembly/test_link.h"
#include "chips/chip_list.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/sets/make_kova_efuses.h"
#include "model/fake_chip.h"
#include "ops/dump.h"
#include "ops/summary.h"
#include "support/every_chip.h"

namespace orvex::testing {
namespace {

// Only text closed by a newline becomes a line: "a\n\nb" gives "a" and "", and the unfinished "b"
// is dropped. So `lines.back()` below is the last finished line, not an empty remainder.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

TEST(ChipSetsRead, EveryChipShowsItsFieldsInAllFormats) {
    for (std::string_view key : every_chip_key()) {
        SCOPED_TRACE(std::string(key));
        auto link = memory_chip(chip_description(key));
        // The set is declared outside the inner block because it must outlive the capture, which
        // swallows whatever building the set prints.
        std::unique_ptr<KovaEfusesBase> efuses;
        {
            LogCapture quiet;
            efuses = make_kova_efuses(chip_description(key), link);
        }

        std::string table;
        {
            LogCapture log;
            commands::summary(*efuses);
            table = log.text();
        }
        auto lines = lines_of(table);
        ASSERT_GT(lines.size(), 3u);
        EXPECT_EQ(lines[0],
                  "EFUSE_NAME (Block) Description  = [Meaningful Value] [Readable/Writeable] "
                  "(Hex Value)");
        // Category headings appear once each, in title order, each section closed by an empty
        // line; the closing text is the last line.
        std::vector<std::string> headings;
        // The search starts at 2 to skip the column heading and the rule under it. A line must
        // also come first or follow an empty line, so a description that happens to end in "
        // fuses:" is not taken for a heading.
        for (std::size_t i = 2; i < lines.size(); ++i) {
            if (lines[i].ends_with(" fuses:") && (i == 2 || lines[i - 1].empty())) {
                headings.push_back(lines[i]);
            }
        }
        EXPECT_FALSE(headings.empty());
        EXPECT_TRUE(std::is_sorted(headings.begin(), headings.end()));
        // `is_sorted` accepts equal neighbours, so a repeated heading shows only in this
        // comparison with a set.
        EXPECT_EQ(std::set<std::string>(headings.begin(), headings.end()).size(), headings.size());
        // When the closing text has no newline, `rfind` gives npos and npos + 1 wraps to 0, so the
        // whole text is compared.
        EXPECT_EQ(lines.back(), efuses->summary().substr(efuses->summary().rfind('\n') + 1));
        for (const auto& field : *efuses) {
            EXPECT_NE(table.find(field->get_info()), std::string::npos) << field->name;
        }

        std::string json;
        {
            LogCapture log;
            commands::summary(*efuses, {}, "json");
            json = log.text();
        }
        auto doc = nlohmann::json::parse(json);
        // Distinct names are counted, not fields, because a JSON object holds a key once.
        EXPECT_EQ(doc.size(), std::set<std::string>([&] {
                                  std::set<std::string> names;
                                  for (const auto& f : *efuses) names.insert(f->name);
                                  return names;
                              }())
                                  .size());
        for (const auto& [name, entry] : doc.items()) {
            EXPECT_EQ(entry.size(), 11u) << name;
            EXPECT_EQ(entry["name"], name);
        }

        const std::string first = efuses->efuses.front()->name;
        LogCapture log;
        commands::summary(*efuses, {first}, "value_only");
        commands::dump(*efuses);
        auto out = lines_of(log.text());
        EXPECT_EQ(out.size(), 1 + efuses->blocks.size());
        EXPECT_EQ(out[1].substr(0, 6), "BLOCK0");
    }
}

}  // namespace
}  // namespace orvex::testing
