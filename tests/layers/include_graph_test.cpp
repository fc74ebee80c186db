// The layering rules of docs/architecture.md, checked on the include graph of src/ and include/
// as the tree stands: a rule the page states and the code breaks fails here, naming the file.
#include "include_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/every_chip.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;

const fs::path SOURCE_DIR = ORVEX_SOURCE_DIR;

// Which layers each layer may include: includes point down only. `orvex` is the library
// interface (include/orvex/), which any layer may include and which includes nothing else.
const std::map<std::string, std::set<std::string>> ALLOWED_LAYERS = {
    {"main.cpp", {"cli", "orvex"}},
    {"cli",
     {"cli", "station", "provision", "connect", "ops", "efuse", "link", "sign", "core", "orvex"}},
    // A station job drives provisioning runs on many ports.
    {"station",
     {"station", "provision", "connect", "ops", "efuse", "link", "sign", "core", "orvex"}},
    {"provision", {"provision", "connect", "ops", "efuse", "link", "sign", "core", "orvex"}},
    // Connection set-up and the registry: the one layer that sees the operations, the chip list
    // and the link together.
    {"connect", {"connect", "ops", "efuse", "chips", "link", "sign", "core", "orvex"}},
    {"ops", {"ops", "efuse", "sign", "core", "orvex"}},
    {"chips", {"chips", "efuse", "link", "sign", "core", "orvex"}},
    {"efuse", {"efuse", "link", "sign", "core", "orvex"}},
    {"link", {"link", "core", "orvex"}},
    {"sign", {"sign", "core", "orvex"}},
    {"core", {"core", "orvex"}},
    // The simulator is a program of its own over the chips' virtual controllers.
    {"sim", {"sim", "chips", "efuse", "link", "core", "orvex"}},
    {"orvex", {"orvex"}},
};

// Who reads the chip list: the registry and, as a program of its own, the simulator.
bool may_include_chip_list(const std::string& file) {
    return file == "src/connect/registry.cpp" || file.starts_with("src/sim/");
}

std::string join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "  " + line + "\n";
    return text;
}

class IncludeGraph : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        files_ = new std::vector<SourceFile>(read_source_tree(SOURCE_DIR));
    }
    static void TearDownTestSuite() {
        delete files_;
        files_ = nullptr;
    }
    static const std::vector<SourceFile>& files() { return *files_; }

  private:
    static inline std::vector<SourceFile>* files_ = nullptr;
};

TEST_F(IncludeGraph, ReadsTheWholeTree) {
    // A tree read wrongly would pass every rule below; these files are known to be there.
    std::set<std::string> paths;
    for (const SourceFile& file : files()) paths.insert(file.path);
    for (const char* known : {"src/main.cpp", "src/connect/registry.cpp", "src/chips/chip_list.h",
                              "include/orvex/orvex.h"})
        EXPECT_TRUE(paths.contains(known)) << known;
    const auto registry = std::find_if(files().begin(), files().end(), [](const SourceFile& f) {
        return f.path == "src/connect/registry.cpp";
    });
    ASSERT_NE(registry, files().end());
    EXPECT_TRUE(
        std::count(registry->includes.begin(), registry->includes.end(), "chips/chip_list.h"));
}

TEST_F(IncludeGraph, IncludesPointDownOnly) {
    std::vector<std::string> broken;
    for (const SourceFile& file : files()) {
        const auto allowed = ALLOWED_LAYERS.find(file.layer);
        if (allowed == ALLOWED_LAYERS.end()) {
            broken.push_back(file.path + ": in no layer of docs/architecture.md");
            continue;
        }
        for (const std::string& include : file.includes) {
            const std::string target = layer_of_include(include);
            if (!target.empty() && !allowed->second.contains(target))
                broken.push_back(file.path + " includes " + include);
        }
    }
    EXPECT_TRUE(broken.empty()) << "includes that point up or sideways:\n" << join(broken);
}

TEST_F(IncludeGraph, NothingOutsideCliIncludesCli) {
    std::vector<std::string> broken;
    for (const SourceFile& file : files())
        for (const std::string& include : file.includes)
            if (layer_of_include(include) == "cli" && file.layer != "cli" &&
                file.layer != "main.cpp")
                broken.push_back(file.path + " includes " + include);
    EXPECT_TRUE(broken.empty()) << join(broken);
}

TEST_F(IncludeGraph, SharedLayersIncludeNoChipFile) {
    std::vector<std::string> broken;
    for (const SourceFile& file : files()) {
        const std::string own_chip = chip_of_file(file.path);
        for (const std::string& include : file.includes) {
            if (layer_of_include(include) != "chips") continue;
            const std::string chip = chip_of_file("src/" + include);
            const bool allowed = chip.empty()
                                     ? may_include_chip_list(file.path) || file.layer == "chips"
                                     : chip == own_chip || file.path == "src/chips/chip_list.cpp";
            if (!allowed) broken.push_back(file.path + " includes " + include);
        }
    }
    EXPECT_TRUE(broken.empty()) << "only a chip's own files include them:\n" << join(broken);
}

TEST_F(IncludeGraph, SharedLayersNameNoChip) {
    std::vector<std::string> broken;
    for (const SourceFile& file : files()) {
        if (file.layer == "chips") continue;
        for (const std::string& line : lines_naming_chips(file.text, every_chip_key()))
            broken.push_back(file.path + ":" + line);
    }
    EXPECT_TRUE(broken.empty()) << "the shared layers take the chip from its description:\n"
                                << join(broken);
}

TEST_F(IncludeGraph, NothingInOpsIncludesTheLink) {
    // The operations work on an eFuse set whatever link is under it; links are made in connect/.
    std::vector<std::string> broken;
    for (const SourceFile& file : files()) {
        if (file.layer != "ops") continue;
        for (const std::string& include : file.includes)
            if (layer_of_include(include) == "link")
                broken.push_back(file.path + " includes " + include);
    }
    EXPECT_TRUE(broken.empty()) << join(broken);
}

TEST_F(IncludeGraph, OnlyTheRegistryMakesALinksChipNameAKey) {
    std::vector<std::string> broken;
    for (const SourceFile& file : files())
        for (const std::string& include : file.includes)
            if (include == "link/chip_names.h" && file.layer != "link" &&
                file.path != "src/connect/registry.cpp")
                broken.push_back(file.path + " includes " + include);
    EXPECT_TRUE(broken.empty()) << join(broken);
}

TEST(IncludeGraphReading, FindsIncludesAndChipNames) {
    // The readers themselves, on text whose answer is known, so a rule cannot pass by reading
    // nothing.
    const std::string text =
        "#include \"ops/a.h\"\n"
        "  #  include <cli/b.h>\n"
        "#include <vector>\n"
        "// #include \"cli/commented.h\"\n"
        "auto x = \"sorvin\";\n"
        "auto y = sorvin::description();\n"
        "// the sorvin family, named in a comment\n"
        "auto z = \"sorvin2\";\n";
    EXPECT_EQ(includes_of(text), (std::vector<std::string>{"ops/a.h", "cli/b.h", "vector"}));
    EXPECT_EQ(layer_of_include("cli/b.h"), "cli");
    EXPECT_EQ(layer_of_include("orvex/errors.h"), "orvex");
    EXPECT_EQ(layer_of_include("vector"), "");
    EXPECT_EQ(layer_of_include("sys/stat.h"), "");
    EXPECT_EQ(lines_naming_chips(text, {"rostik", "sorvin"}),
              (std::vector<std::string>{"5: sorvin", "6: sorvin"}));
    EXPECT_EQ(chip_of_file("src/chips/sorvin/description.cpp"), "sorvin");
    EXPECT_EQ(chip_of_file("src/chips/sorvin.cpp"), "sorvin");
    EXPECT_EQ(chip_of_file("src/chips/chip_list.h"), "");
    EXPECT_EQ(chip_of_file("src/connect/registry.cpp"), "");
}

}  // namespace
}  // namespace orvex
