// The summary's JSON text is nlohmann::json's own dump of the same document, byte for byte, for
// every kind of member value and text, including the texts it must escape or refuse.
#include "ops/summary_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvex::commands {
namespace {

using nlohmann::json;

// Builds the reference text. Each variant member becomes the json value of its held type, then the
// document is dumped with an indent of four and non-ASCII characters escaped. Both the maps and
// the json objects sort their keys, so insertion order plays no part.
std::string library_dump(const std::map<std::string, SummaryJsonEntry>& entries) {
    json document = json::object();
    for (const auto& [name, members] : entries) {
        json entry = json::object();
        for (const auto& [key, value] : members)
            entry[key] = std::visit([](const auto& v) { return json(v); }, value);
        document[name] = entry;
    }
    return document.dump(4, ' ', true);
}

TEST(SummaryJson, WritesWhatTheLibraryDumps) {
    using I = std::int64_t;
    using S = std::string;
    const std::vector<std::map<std::string, SummaryJsonEntry>> documents = {
        {},
        {{"EMPTY", {}}},
        {{"WR_DIS",
          {{"name", S("WR_DIS")},
           {"value", I{0}},
           {"readable", true},
           {"writeable", false},
           {"word", nullptr},
           {"bit_len", I{32}},
           {"description", S("Write protection: each set bit")}}},
         {"ADC", {{"value", 1.5}, {"b", 100.0}, {"c", 1e300}, {"d", -0.0}, {"e", NAN}}},
         {"BIG",
          {{"min", std::numeric_limits<std::int64_t>::min()},
           {"max", std::numeric_limits<std::uint64_t>::max()},
           {"neg", I{-7}}}},
         {"TEXTS",
          {{"quote", S("say \"hi\"")},
           {"slash", S("a\\b/c")},
           {"controls", S("tab\there\nnew\x01\x1f\x7f")},
           {"utf8", S("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\xa5")},
           {"empty", S("")}}},
         {"caf\xc3\xa9 \"key\"", {{"z", I{1}}, {"a", I{2}}, {"M", I{3}}}},
         {"AAA", {{"value", S("0x00")}}}},
    };
    for (const auto& document : documents) {
        EXPECT_EQ(summary_json_text(document), library_dump(document));
    }
}

TEST(SummaryJson, RefusesTextThatIsNotUtf8AsTheLibraryDoes) {
    // The byte \xff can occur nowhere in UTF-8. "description" sorts before "name", so valid text
    // has already been handled when the bad text is met.
    const std::map<std::string, SummaryJsonEntry> document = {
        {"F", {{"description", std::string("ok")}, {"name", std::string("bad \xff byte")}}}};
    std::string ours, library;
    try {
        summary_json_text(document);
    } catch (const json::exception& e) {
        ours = e.what();
    }
    try {
        library_dump(document);
    } catch (const json::exception& e) {
        library = e.what();
    }
    // If neither call threw, both messages would be empty and equal, so the comparison alone would
    // pass.
    EXPECT_FALSE(ours.empty());
    EXPECT_EQ(ours, library);
}

}  // namespace
}  // namespace orvex::commands
