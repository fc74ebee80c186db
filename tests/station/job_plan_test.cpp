// What a station job shows before its first board: the plan on the error output when the events
// take standard output, no warning of an irreversible burn in a dry run, and a manifest refused
// before the question with every problem a one-port provision lists.
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "station/station_fixture.h"

namespace orvex::testing {
namespace {

TEST_F(StationTest, EventsOnStandardOutputLeaveEveryTextToTheErrorOutput) {
    const auto a = board("a"), b = board("b");
    const std::string missing = (dir_ / "ttyUSB9").string();
    for (const bool quiet : {false, true}) {
        const ProgramRun run =
            station({a->device(), b->device(), missing}, "BURN\n", {"--events", "-"},
                    quiet ? std::vector<std::string>{"-q"} : std::vector<std::string>{});
        EXPECT_EQ(run.code, 2) << run.out << run.err;
        std::istringstream lines(run.out);
        int events = 0;
        for (std::string line; std::getline(lines, line); ++events) {
            const auto event = nlohmann::json::parse(line, nullptr, false);
            EXPECT_TRUE(event.is_object() && event.contains("event")) << line;
        }
        EXPECT_GT(events, 2) << run.out;
        for (const char* text :
             {"The job burns on each board", "Ports (3):", "This is an irreversible operation!",
              "Type 'BURN' (all capitals) to continue."}) {
            EXPECT_EQ(count_of(run.err, text), 1) << text << "\n" << run.err;
        }
    }
    const ProgramRun dry =
        station({a->device(), b->device()}, "", {"--events", "-"}, {"--dry-run"});
    EXPECT_EQ(dry.code, 0) << dry.out << dry.err;
    EXPECT_EQ(dry.out, "");
    EXPECT_NE(dry.err.find("Ports checked:"), std::string::npos) << dry.err;
}

TEST_F(StationTest, ADryRunBurnsNothingSoItGivesNoIrreversibleWarning) {
    const auto a = board("a"), b = board("b");
    const ProgramRun dry = station({a->device(), b->device()}, "", {}, {"--dry-run"});
    EXPECT_EQ(dry.code, 0) << dry.out << dry.err;
    EXPECT_NE(dry.out.find("Dry run (--dry-run): stopped before burning; nothing was burned."),
              std::string::npos)
        << dry.out;
    EXPECT_EQ(dry.out.find("irreversible"), std::string::npos) << dry.out;
    const ProgramRun declined = station({a->device(), b->device()}, "no\n");
    EXPECT_EQ(declined.code, 1) << declined.out << declined.err;
    EXPECT_EQ(count_of(declined.out, "This is an irreversible operation!"), 1) << declined.out;
}

// The lines of a manifest's problems as a run lists them.
std::vector<std::string> problem_lines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream text(out);
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("  line ", 0) == 0) lines.push_back(line);
    }
    return lines;
}

TEST_F(StationTest, TheJobChecksTheManifestAsOneBoardsProvisionDoesBeforeItsQuestion) {
    const auto a = board("a"), b = board("b");
    struct Case {
        std::string manifest;
        std::vector<std::string> problems;  // a part of each listed line, in order
    };
    const std::vector<Case> cases = {
        // Of form, of the pools and of the keys: refused before any value is looked at.
        {"chip: sorvin\n"
         "colour: red\n"
         "fields:\n"
         "  DIS_TWAI: {value: 1}\n"
         "  WR_DIS: {pool: serials}\n"
         "custom_mac: {pool: macs}\n"
         "keys:\n"
         "  BLOCK_KEY1:\n"
         "    purpose: XTS_AES_128_KEY\n"
         "    escrow: e.pem\n",
         {"line 2: unknown key 'colour'", "line 4: unknown key 'value' in 'DIS_TWAI'",
          "line 5: WR_DIS: the record store has no pool 'serials'",
          "line 10: 'escrow' in the key entry 'BLOCK_KEY1' goes only with 'generate: true'"}},
        // The values against their fields on a blank board, the pool's and the key's as
        // placeholders.
        {"chip: sorvin\n"
         "fields:\n"
         "  DIS_TWAI: 1\n"
         "  FLASH_POWER_UP_DELAY: 300\n"
         "  NO_SUCH_FIELD: 1\n"
         "custom_mac: {pool: macs}\n"
         "keys:\n"
         "  BLOCK_KEY1:\n"
         "    purpose: XTS_AES_128_KEY\n"
         "    generate: true\n"
         "  BLOCK_KEY2:\n"
         "    purpose: XTS_AES_128_KEY\n"
         "    file: missing.bin\n",
         {"line 4: FLASH_POWER_UP_DELAY: ", "must be an unsigned 4-bit value (uint:4)",
          "line 5: NO_SUCH_FIELD: ", "line 11: BLOCK_KEY2: "}},
    };
    for (const Case& c : cases) {
        write_file(dir_ / "product.yaml", c.manifest);
        const ProgramRun one =
            run_program(dir_, {"--chip", "sorvin", "--port", a->device(), "--do-not-confirm",
                               "provision", "product.yaml", "--records", store()});
        EXPECT_EQ(one.code, 2) << one.out << one.err;
        const std::vector<std::string> listed = problem_lines(one.out);
        std::string all;
        for (const std::string& line : listed) all += line + "\n";
        std::size_t at = 0;
        for (const std::string& part : c.problems) {
            at = all.find(part, at);
            EXPECT_NE(at, std::string::npos) << part << "\n" << all;
        }
        for (const bool dry_run : {true, false}) {
            const ProgramRun job = station(
                {a->device(), b->device()}, "BURN\n", {},
                dry_run ? std::vector<std::string>{"--dry-run"} : std::vector<std::string>{});
            EXPECT_EQ(job.code, 2) << job.out << job.err;
            EXPECT_EQ(problem_lines(job.out), listed) << job.out;
            EXPECT_EQ(job.out.find("Type 'BURN'"), std::string::npos) << job.out;
            EXPECT_EQ(job.out.find("The job burns on each board"), std::string::npos) << job.out;
        }
    }
    // Only the one-port runs reached a board: the records are theirs, nothing was burned.
    std::set<std::string> boards;
    for (const auto& record : exported()) {
        boards.insert(record["board"].get<std::string>());
        EXPECT_TRUE(record["result"] == "refused" || record["result"] == "started") << record;
    }
    EXPECT_EQ(boards.size(), 1u);
}

}  // namespace
}  // namespace orvex::testing
