// What a station job shows before its first board: the plan on the error output when the events
// take standard output, and no warning of an irreversible burn in a dry run.
#include <nlohmann/json.hpp>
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

}  // namespace
}  // namespace orvex::testing
