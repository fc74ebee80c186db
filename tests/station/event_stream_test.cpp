/*
 * Writes events through EventStream into a scratch file, then reads the file back as JSON, one
 * object per line. One test shares a single stream between eight threads, one opens the same file
 * twice, and one opens a path whose folder is absent.
 */
#include "station/event_stream.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "core/fatal_error.h"
#include "support/program_run.h"

namespace orvex::station {
namespace {

using orvex::testing::read_file;
using orvex::testing::ScratchDir;

std::vector<nlohmann::json> lines_of(const std::filesystem::path& file) {
    std::vector<nlohmann::json> events;
    std::istringstream text(read_file(file));
    // The parser throws on a torn or mixed line, and on an empty one, so the calling test fails
    // without a check of its own.
    for (std::string line; std::getline(text, line);) events.push_back(nlohmann::json::parse(line));
    return events;
}

TEST(EventStream, EveryEventIsOneWholeLineEvenFromManyPortsAtOnce) {
    ScratchDir dir;
    const auto file = dir / "events.jsonl";
    {
        auto stream = EventStream::open(file.string());
        std::vector<std::thread> ports;
        for (int p = 0; p < 8; ++p) {
            ports.emplace_back([&, p] {
                const std::string port = "/dev/ttyUSB" + std::to_string(p);
                for (int i = 0; i < 200; ++i) {
                    stream->emit("block_burned", port,
                                 {{"mac", "60:55:f9:00:00:0" + std::to_string(p)}},
                                 {{"block", "BLOCK_KEY0"},
                                  {"index", i},
                                  {"of", 200},
                                  {"padding", std::string(300, 'x')}});
                }
            });
        }
        for (auto& t : ports) t.join();
        // Emitted after every thread has been joined, so this event must be the last line. The
        // absent port and board must appear as JSON nulls.
        stream->emit("job_ended", std::nullopt, nullptr, {{"done", 8}});
    }
    const auto events = lines_of(file);
    // 8 ports times 200 events plus the closing one makes 1601 lines.
    ASSERT_EQ(events.size(), 8u * 200 + 1);
    const std::regex utc(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    std::map<std::string, int> next_index;
    for (const auto& event : events) {
        EXPECT_EQ(event["schema"], EVENT_SCHEMA_VERSION);
        EXPECT_TRUE(std::regex_match(event["time"].get<std::string>(), utc)) << event;
        if (event["event"] == "job_ended") {
            EXPECT_TRUE(event["port"].is_null());
            EXPECT_TRUE(event["board"].is_null());
            continue;
        }
        // Each port's events arrive in the order that port wrote them.
        const std::string port = event["port"];
        // A port's counter starts at 0 on first use, so this expects 0, 1, 2 and so on for each
        // port, however the ports interleave.
        EXPECT_EQ(event["index"], next_index[port]++);
        // The MAC and the port name both end in the thread's digit, 0 to 7, so a board paired with
        // another port's event shows up here.
        EXPECT_EQ(event["board"]["mac"].get<std::string>().back(), port.back());
    }
    EXPECT_EQ(events.back()["event"], "job_ended");
}

TEST(EventStream, AppendsToAFileAndSurvivesTextThatIsNotUtf8) {
    ScratchDir dir;
    const auto file = dir / "events.jsonl";
    EventStream::open(file.string())->emit("job_started", std::nullopt, nullptr);
    // The second open must keep the line already in the file.
    EventStream::open(file.string())
        ->emit("failed", "/dev/ttyUSB0", nullptr, {{"error", std::string("bad \xff byte")}});
    const auto events = lines_of(file);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["event"], "job_started");
    // The byte 0xFF cannot occur in UTF-8; U+FFFD, encoded as EF BF BD, takes its place.
    EXPECT_EQ(events[1]["error"], "bad \xEF\xBF\xBD byte");
}

TEST(EventStream, AFileThatCannotBeOpenedIsAnError) {
    ScratchDir dir;
    EXPECT_THROW(EventStream::open((dir / "no-such-folder" / "events.jsonl").string()), FatalError);
}

}  // namespace
}  // namespace orvex::station
