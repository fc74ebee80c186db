// A station job that goes on: boards swapped on their ports in continuous mode, an interrupt in
// the middle of burns, a board cut off while it burns.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <set>
#include <thread>

#include "station/station_fixture.h"

namespace orvex::testing {
namespace {

class ContinuousTest : public StationTest {
  protected:
    std::vector<std::string> job_words(const std::vector<std::string>& ports,
                                       std::vector<std::string> extra) {
        std::vector<std::string> words = {"--chip", "sorvin", "--answer-deadline", "1",
                                          "--do-not-confirm"};
        for (const std::string& p : ports) words.insert(words.end(), {"--port", p});
        words.insert(words.end(), {"provision", "product.yaml", "--records", store(), "--events",
                                   "events.jsonl"});
        words.insert(words.end(), extra.begin(), extra.end());
        return words;
    }

    // Events of one kind, by port.
    std::map<std::string, int> count_by_port(const std::string& kind) {
        std::map<std::string, int> counts;
        if (!std::filesystem::exists(dir_ / "events.jsonl")) return counts;
        std::istringstream lines(read_file(dir_ / "events.jsonl"));
        for (std::string line; std::getline(lines, line);) {
            const auto event = nlohmann::json::parse(line, nullptr, false);
            if (!event.is_discarded() && event["event"] == kind) ++counts[event["port"]];
        }
        return counts;
    }
};

// A serial adapter without a board: a pseudo-terminal nobody answers on.
class EmptyAdapter {
  public:
    EmptyAdapter() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
    }
    ~EmptyAdapter() { ::close(master_); }
    EmptyAdapter(const EmptyAdapter&) = delete;
    EmptyAdapter& operator=(const EmptyAdapter&) = delete;
    std::string device() const { return ::ptsname(master_); }

  private:
    int master_;
};

// The store is shared by the ports of a station and by the stations of a line: the job that goes
// on and the board cut off run on both back ends.
class ContinuousOnStores : public ContinuousTest, public ::testing::WithParamInterface<Backend> {
  protected:
    Backend backend() const override { return GetParam(); }
};

ORVEX_ON_BOTH_STORES(ContinuousOnStores);

TEST_P(ContinuousOnStores, SwappedBoardsAreEachProvisionedOnceAndRecordsAndEventsAgree) {
    constexpr int kPorts = 4, kRounds = 2;
    std::vector<std::unique_ptr<SimProcess>> plugged;
    std::vector<std::string> ports;
    for (int i = 0; i < kPorts; ++i) {
        plugged.push_back(board("board-" + std::to_string(i) + "-0"));
        plug(i, *plugged.back());
        ports.push_back(port(i));
    }
    RunningProgram job(
        dir_, job_words(ports, {"--continuous", "--max-boards", std::to_string(kPorts * kRounds)}));
    // The operator swaps each board once it is done: a new eFuse file, a new identity.
    for (int i = 0; i < kPorts; ++i) {
        for (int waited = 0; count_by_port("done")[port(i)] < 1 && waited < 600; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(count_by_port("done")[port(i)], 1) << read_file(dir_ / "events.jsonl");
        // The board stays plugged a while: seen again, it is not provisioned again.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        auto next = board("board-" + std::to_string(i) + "-1");
        plug(i, *next);
        plugged[i] = std::move(next);
    }
    const ProgramRun run = job.finish();
    ASSERT_EQ(run.code, 0) << run.out << run.err;

    std::set<std::string> done_records;
    int records_done = 0;
    for (const auto& record : exported()) {
        EXPECT_NE(record["result"], "unchanged") << record.dump();
        if (record["result"] != "done") continue;
        ++records_done;
        done_records.insert(record["board"].get<std::string>());
    }
    EXPECT_EQ(records_done, kPorts * kRounds);
    EXPECT_EQ(done_records.size(), static_cast<std::size_t>(kPorts * kRounds));  // none twice
    std::set<std::string> done_events;
    int seen = 0;
    for (const auto& event : events()) {
        if (event["event"] == "done") done_events.insert(event["board"]["key"].get<std::string>());
        if (event["event"] == "board_seen") ++seen;
    }
    EXPECT_EQ(done_events, done_records);
    EXPECT_EQ(seen, kPorts * kRounds);
    for (int i = 0; i < kPorts; ++i) EXPECT_EQ(count_by_port("done")[port(i)], kRounds);
}

TEST_F(ContinuousTest, AnInterruptLetsBurningBoardsFinishAndStartsNoNewBoard) {
    auto a = board("a", {"--latency-ms", "20"}), b = board("b", {"--latency-ms", "20"});
    plug(0, *a);
    plug(1, *b);
    // The third port gets its board only after the interrupt.
    const EmptyAdapter empty;
    plug(2, empty.device());
    RunningProgram job(dir_, job_words({port(0), port(1), port(2)}, {"--continuous"}));
    ASSERT_TRUE(job.wait_for_output("burning block 1 of")) << job.finish().out;
    job.signal(SIGINT);
    auto late = board("late");
    plug(2, *late);
    const ProgramRun run = job.finish();
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.err.find("Interrupted: the boards being burned finish"), std::string::npos)
        << run.err;
    std::map<std::string, std::string> last_result;  // board -> its last record's result
    for (const auto& record : exported()) last_result[record["board"]] = record["result"];
    EXPECT_FALSE(last_result.empty());
    for (const auto& [board, result] : last_result) EXPECT_EQ(result, "done") << board;
    EXPECT_EQ(count_by_port("board_seen")[port(2)], 0);
    const auto all = events();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back()["event"], "job_ended");
    EXPECT_EQ(all.back()["interrupted"], true);
}

TEST_F(ContinuousTest, PortsThatCannotBeOpenedAtTheStartAreReportedAndTheOthersGoOn) {
    auto a = board("a"), held_board = board("held");
    plug(0, *a);
    // Another program holds one port; one does not exist; one is a file, not a serial port.
    const int held = ::open(held_board->device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const std::string missing = (dir_ / "ttyUSB9").string(), file = (dir_ / "notes").string();
    write_file(file, "not a port\n");
    const std::map<std::string, std::string> reasons = {
        {held_board->device(), "the port is busy"},
        {missing, "the port " + missing + " does not exist"},
        {file, "it is not a serial port"}};
    RunningProgram job(dir_, job_words({port(0), held_board->device(), missing, file},
                                       {"--continuous", "--max-boards", "2"}));
    for (int waited = 0; count_by_port("done")[port(0)] < 1 && waited < 600; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The good port goes missing while its board is swapped: it waits for the next one.
    std::filesystem::remove(port(0));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    auto b = board("b");
    plug(0, *b);
    const ProgramRun run = job.finish();
    ::close(held);
    EXPECT_EQ(run.code, 2) << run.out << run.err;
    EXPECT_NE(run.out.find("done 2  failed 3"), std::string::npos) << run.out;
    std::map<std::string, std::string> shown;  // port -> its line in the view, once failed
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" failed: ") != std::string::npos)
            shown[line.substr(0, line.find(' '))] = line;
    }
    for (const auto& [port, why] : reasons)
        EXPECT_NE(shown[port].find(why), std::string::npos) << run.out;
    std::map<std::string, std::string> failed;  // port -> error
    for (const auto& event : events()) {
        if (event["event"] == "failed") failed[event["port"]] = event["error"];
        if (event["event"] != "job_ended") continue;
        EXPECT_EQ(event["done"], 2);
        EXPECT_EQ(event["failed"], 3);
        EXPECT_EQ(event["exit_code"], 2);
    }
    EXPECT_EQ(failed.size(), reasons.size());
    for (const auto& [port, why] : reasons) EXPECT_NE(failed[port].find(why), std::string::npos);
    EXPECT_EQ(count_by_port("done")[port(0)], 2);
}

TEST_P(ContinuousOnStores, ABoardCutOffInItsBurnIsPartlyBurnedAndTheOthersFinish) {
    auto a = board("a"), cut = board("cut", {"--latency-ms", "100"});
    plug(0, *a);
    plug(1, *cut);
    RunningProgram job(dir_, job_words({port(0), port(1)}, {}));
    ASSERT_TRUE(job.wait_for_output(port(1) + "  burning block 1 of")) << job.finish().out;
    // Each answer takes 100 ms: the block is on its way, not yet programmed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cut->kill();
    const ProgramRun run = job.finish();
    EXPECT_EQ(run.code, 3) << run.out << run.err;
    std::map<std::string, nlohmann::json> last;  // board -> its last record
    for (const auto& record : exported()) last[record["board"]] = record;
    ASSERT_EQ(last.size(), 2u);
    int done = 0, partly = 0;
    for (const auto& [board, record] : last) {
        done += record["result"] == "done" ? 1 : 0;
        if (record["result"] == "partly burned") {
            ++partly;
            EXPECT_NE(record["error"].get<std::string>().find("The burn failed after it had begun"),
                      std::string::npos)
                << record["error"];
        }
    }
    EXPECT_EQ(done, 1);
    EXPECT_EQ(partly, 1);
    bool failed_event = false;
    for (const auto& event : events()) {
        if (event["event"] != "failed") continue;
        failed_event = true;
        EXPECT_EQ(event["port"], port(1));
        EXPECT_EQ(event["result"], "partly burned");
        EXPECT_EQ(event["exit_code"], 3);
        EXPECT_NE(event["error"].get<std::string>().find("The burn failed after it had begun"),
                  std::string::npos);
    }
    EXPECT_TRUE(failed_event);
}

}  // namespace
}  // namespace orvex::testing
