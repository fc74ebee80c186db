// The manifest form of generated keys: what the reader takes and refuses (each at its line), and
// what apply-config does with them (it has no record to keep them in).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ops/manifest_reader.h"
#include "support/virtual_chip_runs.h"

namespace orvex {
namespace {

using testing::Chip;
using testing::ProgramRun;
using testing::ScratchDir;

// Writes the text as m.yaml and returns what the reader objects to. Each call overwrites the file,
// so one folder serves a whole table of cases. `read`, when given, receives the manifest even if
// there were problems.
std::vector<ManifestProblem> problems_of(const ScratchDir& dir, const std::string& text,
                                         Manifest* read = nullptr) {
    testing::write_file(dir / "m.yaml", text);
    std::vector<ManifestProblem> problems;
    Manifest manifest = read_manifest(dir / "m.yaml", problems);
    if (read != nullptr) *read = manifest;
    return problems;
}

TEST(GeneratedKeyEntries, GenerateAndEscrowAreRead) {
    const ScratchDir dir;
    Manifest manifest;
    const auto problems = problems_of(dir,
                                      "chip: sorvin\n"
                                      "keys:\n"
                                      "  BLOCK_KEY0:\n"
                                      "    purpose: XTS_AES_256_KEY\n"
                                      "    generate: true\n"
                                      "    escrow: certs/escrow.pem\n"
                                      "  BLOCK_KEY4:\n"
                                      "    purpose: HMAC_UP\n"
                                      "    generate: false\n"
                                      "    file: hmac.bin\n",
                                      &manifest);
    // The message indexes problems[0], which is sound because it is evaluated only when the
    // assertion fails, and then the list has an entry.
    ASSERT_TRUE(problems.empty()) << problems[0].line << ": " << problems[0].text;
    ASSERT_EQ(manifest.keys.size(), 2u);
    EXPECT_TRUE(manifest.keys[0].generate);
    // The relative path is resolved against the manifest's folder, not the directory the program
    // runs in.
    EXPECT_EQ(manifest.keys[0].escrow, dir / "certs/escrow.pem");
    EXPECT_EQ(manifest.keys[0].escrow_line, 6);
    // Reading makes no key; the bytes stay empty until a later step fills them in.
    EXPECT_TRUE(manifest.keys[0].generated_bytes.empty());
    // An explicit `generate: false` beside `file` is valid and means the same as leaving it out.
    EXPECT_FALSE(manifest.keys[1].generate);
    EXPECT_FALSE(manifest.keys[1].escrow);
}

TEST(GeneratedKeyEntries, WrongFormsAreRefusedAtTheirLines) {
    const ScratchDir dir;
    const struct {
        std::string entry;  // BLOCK_KEY0's lines after its purpose (line 4)
        int line;
        std::string text;
    } cases[] = {
        {"    generate: true\n    file: k.bin\n", 3,
         "the key entry 'BLOCK_KEY0' gives more than one of 'file', 'public_key_file' and "
         "'generate: true'; give one"},
        {"    public_key_file: k.pem\n    generate: true\n", 3, "gives more than one of"},
        {"    file: k.bin\n    escrow: e.pem\n", 6,
         "'escrow' in the key entry 'BLOCK_KEY0' goes only with 'generate: true'"},
        {"    generate: false\n    escrow: e.pem\n", 6, "goes only with 'generate: true'"},
        {"    escrow: e.pem\n", 5, "goes only with 'generate: true'"},
        {"    generate: yes\n", 5, "'generate' must be true or false"},
        {"    generate: \"true\"\n", 5, "'generate' must be true or false"},
        {"    generate: true\n    escrow:\n      file: e.pem\n", 6,
         "'escrow' needs a certificate file"},
        {"    generated: true\n", 5, "'public_key_file', 'generate', 'escrow', 'write_protect'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const auto problems =
            problems_of(dir, "chip: sorvin\nkeys:\n  BLOCK_KEY0:\n    purpose: USER\n" + c.entry);
        // Exactly one problem: a mistake must not set off a second complaint about the same entry.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].line, c.line);
        EXPECT_NE(problems[0].text.find(c.text), std::string::npos) << problems[0].text;
    }
}

// Refused beside the pool entries, which also stop apply-config before the chip is checked: one
// list names every entry apply-config cannot take.
TEST(GeneratedKeyEntries, ApplyConfigRefusesThemAndBurnsNothing) {
    // Both refusals start at the colon because the line number, and for the pool also the field's
    // name, is put in front in each case.
    const std::string refusal =
        ": BLOCK_KEY0: 'generate: true' makes a key for each board, which needs a record of it: "
        "apply this manifest with 'provision MANIFEST --records STORE'";
    const std::string pool_refusal =
        ": a value of the pool 'macs' is given to each board by 'provision --records STORE', not "
        "by apply-config";
    const struct {
        const char* manifest;
        std::vector<std::string> problems;
    } cases[] = {
        {"chip: sorvin\n"
         "fields:\n"
         "  DIS_TWAI: 1\n"
         "keys:\n"
         "  BLOCK_KEY0:\n"
         "    purpose: XTS_AES_128_KEY\n"
         "    generate: true\n",
         {"line 5" + refusal, "1 problem in the manifest"}},
        {"chip: sorvin\n"
         "custom_mac: {pool: macs}\n"
         "keys:\n"
         "  BLOCK_KEY0:\n"
         "    purpose: XTS_AES_128_KEY\n"
         "    generate: true\n"
         "fields:\n"
         "  DIS_TWAI: 1\n",
         {"line 2: custom_mac" + pool_refusal, "line 4" + refusal, "2 problems in the manifest"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manifest);
        Chip chip("sorvin");
        chip.data_file("m.yaml", c.manifest);
        // Taken once before both runs: neither may change the chip, so the second can reuse it and
        // be held to the same bytes.
        const std::string before = chip.file_bytes();
        // A dry run must refuse the manifest just as a real one does, with the same exit code and
        // the same list, or it would promise a burn that cannot happen.
        for (const std::vector<std::string>& global :
             {std::vector<std::string>{}, std::vector<std::string>{"--dry-run"}}) {
            const ProgramRun r = chip.burn({"apply-config", "m.yaml"}, global);
            EXPECT_EQ(r.code, 2) << r.out << r.err;
            for (const std::string& problem : c.problems) {
                // The two streams are joined, so the test does not fix which of them carries the
                // list.
                EXPECT_NE((r.out + r.err).find(problem), std::string::npos) << r.out << r.err;
            }
            EXPECT_EQ(chip.file_bytes(), before);
        }
    }
}

}  // namespace
}  // namespace orvex
