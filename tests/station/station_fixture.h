#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "serial/sim_process.h"
#include "support/program_run.h"
#include "support/store_backends.h"

// A station of simulated sorvin boards, each with an identity of its own, a record store with a
// MAC pool (SQLite, or PostgreSQL where a test asks), and a manifest that takes a MAC per board.
namespace orvex::testing {

class StationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store_ = new_store_location(backend(), dir_ / "records.db");
        write_file(dir_ / "product.yaml",
                   "chip: sorvin\n"
                   "fields:\n"
                   "  DIS_TWAI: 1\n"
                   "custom_mac: {pool: macs}\n");
        ASSERT_EQ(records({"init"}).code, 0);
        ASSERT_EQ(
            records({"pool", "add", "macs", "--macs", "02:00:5e:20:00:00-02:00:5e:20:00:ff"}).code,
            0);
    }

    std::unique_ptr<SimProcess> board(const std::string& name,
                                      std::vector<std::string> options = {}) {
        options.insert(options.end(), {"--efuse-file", (dir_ / (name + ".bin")).string()});
        return std::make_unique<SimProcess>("sorvin", options, dir_ / (name + ".stats"),
                                            SimProcess::Identity::drawn);
    }

    // A port as the operator's fixture gives it: a fixed path, the board behind it swapped.
    std::string port(int index) const { return (dir_ / ("port" + std::to_string(index))).string(); }

    void plug(int index, const SimProcess& sim) { plug(index, sim.device()); }
    void plug(int index, const std::string& device) {
        const std::filesystem::path link = port(index), next = port(index) + ".next";
        std::filesystem::remove(next);
        std::filesystem::create_symlink(device, next);
        std::filesystem::rename(next, link);  // the path never goes missing meanwhile
    }

    // `orvex provision` on the ports, with `extra` after the provision words and `leading`
    // among the global options.
    ProgramRun station(const std::vector<std::string>& ports, const std::string& input,
                       std::vector<std::string> extra = {}, std::vector<std::string> leading = {}) {
        std::vector<std::string> words = {"--chip", "sorvin", "--answer-deadline", "1"};
        words.insert(words.end(), leading.begin(), leading.end());
        for (const std::string& port : ports) words.insert(words.end(), {"--port", port});
        words.insert(words.end(), {"provision", "product.yaml", "--records", store()});
        words.insert(words.end(), extra.begin(), extra.end());
        return run_program(dir_, words, input);
    }

    ProgramRun records(std::vector<std::string> words) {
        words.insert(words.begin(), "records");
        words.insert(words.end(), {"--records", store()});
        return run_program(dir_, words);
    }

    // The store's records as JSON objects.
    nlohmann::json exported() {
        const ProgramRun run = records({"export", "--format", "json"});
        EXPECT_EQ(run.code, 0) << run.err;
        return nlohmann::json::parse(run.out);
    }

    // Every line of the event file, parsed.
    std::vector<nlohmann::json> events(const std::string& name = "events.jsonl") {
        std::vector<nlohmann::json> parsed;
        std::istringstream lines(read_file(dir_ / name));
        for (std::string line; std::getline(lines, line);)
            parsed.push_back(nlohmann::json::parse(line));
        return parsed;
    }

    // The record store's back end: SQLite unless a test asks for another.
    virtual Backend backend() const { return Backend::sqlite; }
    const std::string& store() const { return store_; }

    ScratchDir dir_;
    std::string store_;
};

inline int count_of(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace orvex::testing
