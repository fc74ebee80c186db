// `provision` over many ports in one process: one confirmation for the job, every board its own
// values and record, and a port that cannot be used never stops the others.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <set>

#include "station/station_fixture.h"

namespace orvex::testing {
namespace {

// Four ports, one of them without a device, share one typed confirmation. The outcome is checked
// three ways: the printed text, the records in the store and the event file, which must agree on
// the MAC each board received.
TEST_F(StationTest, OneConfirmationForThreeBoardsAndAMissingPortGoesOn) {
    const auto a = board("a"), b = board("b"), c = board("c");
    const std::string missing = (dir_ / "ttyUSB9").string();
    const ProgramRun run = station({a->device(), b->device(), missing, c->device()}, "BURN\n",
                                   {"--events", "events.jsonl"});
    // The missing port fails the job's exit code, not the other boards.
    EXPECT_EQ(run.code, 2) << run.out << run.err;
    EXPECT_EQ(count_of(run.out, "Type 'BURN' (all capitals) to continue."), 1) << run.out;
    // The fixture's pool runs from 00 to ff in the last byte, which is 256 addresses, so the count
    // is shown before this job takes any.
    EXPECT_NE(run.out.find("macs: 256 values left"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("failed: the port " + missing + " does not exist"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("done 3  failed 1"), std::string::npos) << run.out;
    EXPECT_EQ(count_of(run.out, " verifying  sorvin/"), 3) << run.out;  // each board read back

    // One done record per board, each with a MAC of its own; the events say the same.
    std::map<std::string, std::string> done_records;  // board -> MAC
    std::set<std::string> macs;
    // The store also holds records with other results, such as started, so the loop keeps only the
    // finished ones.
    for (const auto& record : exported()) {
        if (record["result"] != "done") continue;
        done_records[record["board"]] = record["allocated"][0]["value"];
        macs.insert(record["allocated"][0]["value"].get<std::string>());
    }
    EXPECT_EQ(done_records.size(), 3u);
    // The map above would still have three entries if two boards shared a MAC; the set would
    // shrink to two.
    EXPECT_EQ(macs.size(), 3u);
    std::map<std::string, std::string> done_events, allocated;  // board -> port, board -> MAC
    std::vector<std::string> kinds;
    // Events from different ports may interleave, so they are matched by board key and not by
    // position; only the first and last kinds have a fixed place.
    for (const auto& event : events()) {
        EXPECT_EQ(event["schema"], 1);
        kinds.push_back(event["event"]);
        if (event["event"] == "values_allocated")
            allocated[event["board"]["key"]] = event["values"][0]["value"];
        if (event["event"] == "done") done_events[event["board"]["key"]] = event["port"];
        if (event["event"] == "failed") {
            EXPECT_EQ(event["port"], missing);
            EXPECT_TRUE(event["board"].is_null());
        }
    }
    // Comparing whole maps checks the board keys and the MACs together: a value announced for one
    // board but recorded for another fails here.
    EXPECT_EQ(allocated, done_records);
    EXPECT_EQ(done_events.size(), 3u);
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), "job_started");
    EXPECT_EQ(kinds.back(), "job_ended");
}

TEST_F(StationTest, NotConfirmedBurnsNothingAndRecordsNothing) {
    const auto a = board("a"), b = board("b");
    // Neither an input that ends without an answer nor the word in lower case counts as consent.
    // Both end with exit code 1, where a failed port gives 2.
    for (const char* answer : {"", "burn\n"}) {
        const ProgramRun run = station({a->device(), b->device()}, answer);
        EXPECT_EQ(run.code, 1) << run.out << run.err;
        EXPECT_NE(run.out.find("Aborting."), std::string::npos) << run.out;
    }
    // Taken after the declined runs, so the comparison at the end covers the two dry runs. The
    // empty store checked there covers all four runs.
    const std::string a_before = read_file(dir_ / "a.bin");
    const ProgramRun dry = station({a->device(), b->device()}, "", {}, {"--dry-run"});
    EXPECT_EQ(dry.code, 0) << dry.out << dry.err;
    EXPECT_NE(dry.out.find("nothing was burned"), std::string::npos) << dry.out;
    // The dry run reads the board on every port.
    EXPECT_NE(dry.out.find("Ports checked:\n  " + a->device() + ": a SORVIN board, factory MAC "),
              std::string::npos)
        << dry.out;
    EXPECT_EQ(count_of(dry.out, ": a SORVIN board, factory MAC "), 2) << dry.out;
    // A port without a board fails the dry run, named; nothing is written anywhere.
    const std::string missing = (dir_ / "ttyUSB9").string();
    // One usable port does not rescue the dry run: the exit code is 2 although the first board
    // answers.
    const ProgramRun without = station({a->device(), missing}, "", {}, {"--dry-run"});
    EXPECT_EQ(without.code, 2) << without.out << without.err;
    EXPECT_NE(without.out.find("  " + missing + ": cannot be used: "), std::string::npos)
        << without.out;
    EXPECT_NE(without.err.find("Dry run: 1 of 2 ports cannot be used; nothing was burned."),
              std::string::npos)
        << without.err;
    EXPECT_EQ(read_file(dir_ / "a.bin"), a_before);
    EXPECT_TRUE(exported().empty());
}

TEST_F(StationTest, ABusyPortIsReportedAndTheOthersGoOn) {
    const auto a = board("a"), b = board("b");
    // Another program holds the second port, as a second orvex would.
    const int held = ::open(b->device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // The lock lasts as long as this descriptor stays open, so it is closed only after the run has
    // ended. LOCK_NB makes the test fail at once, and not hang, if the port is already locked.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const ProgramRun run = station({a->device(), b->device()}, "", {}, {"--do-not-confirm"});
    ::close(held);
    EXPECT_EQ(run.code, 2) << run.out << run.err;
    EXPECT_NE(run.out.find("the port is busy"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("done 1  failed 1"), std::string::npos) << run.out;
    int done = 0;
    for (const auto& record : exported()) done += record["result"] == "done" ? 1 : 0;
    EXPECT_EQ(done, 1);
}

// Both boards answer with the same MAC and unique id and so have the same board key, yet each has
// its own efuse file. That lets the test see which of the two was burned.
TEST_F(StationTest, TwoBoardsWithOneIdentityGetNoSharedValuesOneIsRefused) {
    const std::vector<std::string> same = {"--mac", "60:55:f9:a0:01:02", "--unique-id",
                                           "0f1e2d3c4b5a69788796a5b4c3d2e1f0"};
    const auto a = board("a", same), b = board("b", same);
    // Either port may win the race for the identity, so the test learns the winner from the events
    // and uses this map to find each board's file.
    const std::map<std::string, std::string> file_of = {{a->device(), "a.bin"},
                                                        {b->device(), "b.bin"}};
    // Both files are copied before the run, since it is not yet known which board will be refused.
    const std::map<std::string, std::string> before = {{"a.bin", read_file(dir_ / "a.bin")},
                                                       {"b.bin", read_file(dir_ / "b.bin")}};
    const ProgramRun run =
        station({a->device(), b->device()}, "", {"--events", "events.jsonl"}, {"--do-not-confirm"});
    EXPECT_EQ(run.code, 2) << run.out << run.err;
    EXPECT_NE(run.out.find("done 1  failed 1"), std::string::npos) << run.out;
    std::string refused_port, done_port;
    int allocated = 0;
    for (const auto& event : events()) {
        allocated += event["event"] == "values_allocated" ? 1 : 0;
        if (event["event"] == "done") done_port = event["port"];
        if (event["event"] != "failed") continue;
        refused_port = event["port"];
        EXPECT_EQ(event["result"], "refused");
        EXPECT_EQ(event["exit_code"], 2);
        EXPECT_EQ(event["board"]["key"],
                  "sorvin/60:55:f9:a0:01:02/0f1e2d3c4b5a69788796a5b4c3d2e1f0")
            << event.dump();
    }
    // The refused board must be stopped before it takes a value from the pool, so the two boards
    // cause a single allocation.
    EXPECT_EQ(allocated, 1);
    // Stops the test if either event was missing, because the port name would then be empty and
    // the lookups with at() below would throw.
    ASSERT_TRUE(file_of.contains(refused_port) && file_of.contains(done_port)) << run.out;
    ASSERT_NE(refused_port, done_port);
    // The refused board's file must be unchanged byte for byte, while the finished board's must
    // differ, which shows that the burn really happened there.
    EXPECT_EQ(read_file(dir_ / file_of.at(refused_port)), before.at(file_of.at(refused_port)));
    EXPECT_NE(read_file(dir_ / file_of.at(done_port)), before.at(file_of.at(done_port)));
    // The message depends on the winner, so it is built from the port found in the events.
    const std::string why = "is already being provisioned on port " + done_port +
                            ": two boards answer with the same identity";
    // The view pads the port column to the longest port name.
    const std::regex failed_line("(^|\n)" + refused_port +
                                 " +failed: The board sorvin/60:55:f9:a0:01:02/");
    EXPECT_TRUE(std::regex_search(run.out, failed_line)) << run.out;
    std::map<std::string, int> results;
    for (const auto& record : exported()) {
        ++results[record["result"]];
        if (record["result"] == "refused") {
            EXPECT_NE(record["error"].get<std::string>().find(why), std::string::npos) << record;
        }
    }
    // The exact map also rules out extra records: a second started entry, for example, would fail
    // it.
    EXPECT_EQ(results, (std::map<std::string, int>{{"done", 1}, {"refused", 1}, {"started", 1}}));
}

TEST_F(StationTest, TheSamePortTwiceIsRefusedBeforeAnything) {
    const auto a = board("a");
    // The input holds the right confirmation, so the refusal must come from the repeated port and
    // not from a missing answer.
    const ProgramRun run = station({a->device(), a->device()}, "BURN\n");
    EXPECT_EQ(run.code, 2) << run.out << run.err;
    EXPECT_NE(run.err.find(a->device()), std::string::npos) << run.err;
    EXPECT_TRUE(exported().empty());
}

}  // namespace
}  // namespace orvex::testing
