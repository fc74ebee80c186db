// The complete manifests of docs/manifest.md (the YAML blocks that name a chip) applied to blank
// virtual chips, with made-up key files, so that the page cannot drift from what apply-config
// takes; verify-config then finds the chip matching each.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e_manifest/manifest_runs.h"

namespace orvex {
namespace {

using testing::Chip;
using testing::has_line;
using testing::ProgramRun;

struct Example {
    std::string chip;
    std::string text;
};

std::vector<Example> documented_examples() {
    const std::string page =
        testing::read_file(std::filesystem::path(ORVEX_SOURCE_DIR) / "docs" / "manifest.md");
    std::vector<Example> examples;
    const std::regex block("```yaml\n([\\s\\S]*?)```");
    const std::regex chip_line("(^|\n)chip: ([a-z]+)\n");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), block);
         it != std::sregex_iterator(); ++it) {
        const std::string text = (*it)[1].str();
        std::smatch chip;
        // A manifest with per-board values is provision's (tests/records/provision_test.cpp).
        if (text.find("{pool:") != std::string::npos) continue;
        if (std::regex_search(text, chip, chip_line)) examples.push_back({chip[2].str(), text});
    }
    return examples;
}

// The files an example's key entries name, made in the chip's folder: 32 bytes of key data for a
// `file`, a copy of a real public key for a `public_key_file`.
void make_key_files(const Chip& chip, const std::string& manifest, const KeyDir& keys) {
    const std::regex entry("\n +(file|public_key_file): (\\S+)");
    for (auto it = std::sregex_iterator(manifest.begin(), manifest.end(), entry);
         it != std::sregex_iterator(); ++it) {
        const std::filesystem::path path = chip.dir() / (*it)[2].str();
        std::filesystem::create_directories(path.parent_path());
        if ((*it)[1] == "file") {
            std::string key;
            for (int i = 0; i < 32; ++i) key += static_cast<char>(0x31 * i + 7);
            testing::write_file(path, key);
        } else {
            const bool ecdsa = chip.key() == "rostik";
            std::filesystem::copy_file(keys.path(ecdsa ? "ec_pub.pem" : "rsa_pub.pem"), path);
        }
    }
}

TEST(DocumentedManifests, EveryCompleteExampleAppliesToABlankChip) {
    const std::vector<Example> examples = documented_examples();
    std::set<std::string> chips;
    for (const Example& e : examples) chips.insert(e.chip);
    // The page shows a Reed-Solomon chip and the classic chip.
    EXPECT_TRUE(chips.count("lumet") == 1 && chips.size() >= 2) << examples.size();

    KeyDir keys;
    testing::make_public_keys(keys);
    for (const Example& example : examples) {
        SCOPED_TRACE(example.text);
        Chip chip(example.chip);
        make_key_files(chip, example.text, keys);
        chip.data_file("product.yaml", example.text);
        const ProgramRun applied = chip.burn({"apply-config", "product.yaml"});
        ASSERT_EQ(applied.code, 0) << applied.out << applied.err;
        EXPECT_TRUE(has_line(applied.out, "The chip matches the manifest.")) << applied.out;
        const ProgramRun again = chip.burn({"apply-config", "product.yaml"});
        EXPECT_EQ(again.code, 0) << again.out << again.err;
        EXPECT_TRUE(has_line(
            again.out, "Nothing to burn: the chip already holds every entry of the manifest."))
            << again.out;
        const ProgramRun verified = chip.run({"verify-config", "product.yaml"});
        EXPECT_EQ(verified.code, 0) << verified.out << verified.err;
        EXPECT_TRUE(has_line(verified.out, "The board matches the manifest product.yaml."))
            << verified.out;
    }
}

}  // namespace
}  // namespace orvex
