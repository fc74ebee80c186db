// A board is bound to the identity it showed at connect: another board found behind the port
// before the burn, or when the chip is connected again during it, is stopped. The boards are
// simulators behind a symbolic link, which the test points at another board meanwhile.
#include <map>
#include <thread>

#include "station/station_fixture.h"

namespace orvex::testing {
namespace {

class BoardIdentityTest : public StationTest {
  protected:
    // Every record of a board, the last one kept.
    std::map<std::string, nlohmann::json> last_records() {
        std::map<std::string, nlohmann::json> last;
        for (const auto& record : exported()) last[record["board"]] = record;
        return last;
    }

    // The requests a connection makes; the next is the re-read of the identity before the burn.
    int connect_requests() {
        auto probe = board("probe");
        EXPECT_EQ(
            run_program(dir_, {"--chip", "sorvin", "--port", probe->device(), "identify"}).code, 0);
        return static_cast<int>(probe->stop().at("frames_received"));
    }

    std::string efuses(const std::string& name) const { return read_file(dir_ / (name + ".bin")); }
    // A station on ports 0 and 1 whose boards answer within a second, with its events.
    std::vector<std::string> two_port_job() const {
        return {"--chip",    "sorvin",           "--answer-deadline",
                "1",         "--do-not-confirm", "--port",
                port(0),     "--port",           port(1),
                "provision", "product.yaml",     "--records",
                store(),     "--events",         "events.jsonl"};
    }
};

constexpr const char* kOtherBoard = "Another board answered on ";

TEST_F(BoardIdentityTest, ABoardSwappedWhileTheOperatorConfirmsIsRefusedWithNothingBurned) {
    auto a = board("a");
    plug(0, *a);
    const std::string a_before = efuses("a");
    RunningProgram run(dir_, {"--chip", "sorvin", "--answer-deadline", "1", "--port", port(0),
                              "provision", "product.yaml", "--records", store()});
    ASSERT_TRUE(run.wait_for_output("Type 'BURN'")) << run.finish().out;
    // The operator takes the board out and puts another in while the question waits.
    auto b = board("b");
    const std::string b_before = efuses("b");
    plug(0, *b);
    a->kill();
    run.write_input("BURN\n");
    const ProgramRun result = run.finish();
    EXPECT_EQ(result.code, 2) << result.out << result.err;
    EXPECT_NE(result.err.find(kOtherBoard + port(0) +
                              ": this run was bound to the board with "
                              "factory MAC "),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("Nothing was burned."), std::string::npos);
    EXPECT_EQ(efuses("a"), a_before);
    EXPECT_EQ(efuses("b"), b_before);
    const auto last = last_records();
    ASSERT_EQ(last.size(), 1u);  // the first board only: the other was never taken for it
    const nlohmann::json& record = last.begin()->second;
    EXPECT_EQ(record["result"], "refused");
    EXPECT_NE(record["error"].get<std::string>().find(kOtherBoard), std::string::npos)
        << record.dump();
}

TEST_F(BoardIdentityTest, AnotherBoardFoundAfterDisablingDownloadModeIsNoSuccess) {
    auto a = board("a", {"--stop-after-dis-download"});
    plug(0, *a);
    RunningProgram run(dir_, {"--chip", "sorvin", "--answer-deadline", "1", "--port", port(0),
                              "burn-efuse", "DIS_DOWNLOAD_MODE", "1"});
    ASSERT_TRUE(run.wait_for_output("Type 'BURN'")) << run.finish().out;
    // The link stays open on the first board; the reconnect after the burn finds the other.
    auto b = board("b");
    const std::string b_before = efuses("b");
    plug(0, *b);
    run.write_input("BURN\n");
    const ProgramRun result = run.finish();
    EXPECT_EQ(result.code, 3) << result.out << result.err;
    EXPECT_NE(result.err.find(kOtherBoard + port(0)), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Nothing more is written to it."), std::string::npos);
    EXPECT_EQ(result.out.find("Successful."), std::string::npos) << result.out;
    EXPECT_EQ(efuses("b"), b_before);
}

TEST_F(BoardIdentityTest, AStationRefusesABoardSwappedBeforeItsBurnAndGoesOn) {
    auto steady = board("steady");
    // The first board goes silent there, as one taken out does.
    auto a = board("a", {"--stall-at-request", std::to_string(connect_requests() + 1) + ":5000"});
    plug(0, *steady);
    plug(1, *a);
    RunningProgram job(dir_, two_port_job());
    ASSERT_TRUE(job.wait_for_output(port(1) + "  burning  ")) << job.finish().out;
    auto b = board("b");
    const std::string a_before = efuses("a"), b_before = efuses("b");
    plug(1, *b);
    const ProgramRun run = job.finish();
    EXPECT_EQ(run.code, 2) << run.out << run.err;
    EXPECT_EQ(efuses("a"), a_before);
    EXPECT_EQ(efuses("b"), b_before);
    std::map<std::string, std::string> results;
    for (const auto& [key, record] : last_records()) {
        results[record["result"]] = record["error"];
    }
    ASSERT_EQ(results.size(), 2u) << exported().dump();
    EXPECT_TRUE(results.contains("done"));
    ASSERT_TRUE(results.contains("refused"));
    EXPECT_NE(results["refused"].find(kOtherBoard + port(1)), std::string::npos);
    EXPECT_NE(results["refused"].find("Nothing was burned."), std::string::npos);
    int failed = 0;
    for (const auto& event : events()) {
        if (event["event"] == "block_burned") {
            EXPECT_EQ(event["port"], port(0));
        }
        if (event["event"] != "failed") continue;
        ++failed;
        EXPECT_EQ(event["port"], port(1));
        EXPECT_EQ(event["result"], "refused");
        EXPECT_EQ(event["exit_code"], 2);
        EXPECT_NE(event["error"].get<std::string>().find(kOtherBoard), std::string::npos);
    }
    EXPECT_EQ(failed, 1);
}

TEST_F(BoardIdentityTest, TheSameBoardFoundAgainBeforeItsBurnIsProvisioned) {
    // Silent for a while at the identity's re-read: connected again, it is the same board.
    auto a = board("a", {"--stall-at-request", std::to_string(connect_requests() + 1) + ":1500"});
    const ProgramRun run = station({a->device()}, "", {}, {"--do-not-confirm"});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.err.find("The board does not answer before the burn"), std::string::npos)
        << run.err;
    const auto last = last_records();
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last.begin()->second["result"], "done");
}

TEST_F(BoardIdentityTest, AStationStopsABoardWhoseReconnectFindsAnotherAndGoesOn) {
    auto steady = board("steady"), a = board("a", {"--lose-link-at-write", "1"});
    plug(0, *steady);
    plug(1, *a);
    RunningProgram job(dir_, two_port_job());
    // The first write is lost: the run waits a second for its answer, then connects again.
    ASSERT_TRUE(job.wait_for_output(port(1) + "  burning block 1 of")) << job.finish().out;
    auto b = board("b");
    const std::string b_before = efuses("b");
    plug(1, *b);
    const ProgramRun run = job.finish();
    EXPECT_EQ(run.code, 3) << run.out << run.err;
    EXPECT_EQ(efuses("b"), b_before);
    const auto last = last_records();
    ASSERT_EQ(last.size(), 2u);  // the steady board and the first board on port 1
    int done = 0;
    for (const auto& [key, record] : last) {
        if (record["result"] == "done") {
            ++done;
            continue;
        }
        EXPECT_EQ(record["result"], "partly burned") << record.dump();
        const std::string error = record["error"];
        EXPECT_NE(error.find(kOtherBoard + port(1)), std::string::npos) << error;
        EXPECT_NE(error.find("The burn failed after it had begun"), std::string::npos) << error;
    }
    EXPECT_EQ(done, 1);
    int failed = 0;
    for (const auto& event : events()) {
        if (event["event"] != "failed") continue;
        ++failed;
        EXPECT_EQ(event["port"], port(1));
        EXPECT_EQ(event["exit_code"], 3);
        EXPECT_NE(event["error"].get<std::string>().find(kOtherBoard), std::string::npos);
    }
    EXPECT_EQ(failed, 1);
}

}  // namespace
}  // namespace orvex::testing
