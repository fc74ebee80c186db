#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "records/store_fixture.h"
#include "serial/sim_process.h"

// Simulated boards of one chip family provisioned against the test's record store: each board an
// eFuse file of its own with an identity drawn when the file is new.
namespace orvex::testing {

class ProvisionBoards : public StoreTest {
  protected:
    ProvisionBoards(std::string chip, std::vector<std::string> line_options = {})
        : chip_(std::move(chip)), line_options_(std::move(line_options)) {}

    // A key custodian's certificate and private key in keys/ (key_custodian.pem and
    // custodian_key.pem), for escrow.
    void make_custodian() {
        std::filesystem::create_directories(dir_ / "keys");
        ASSERT_EQ(std::system(("cd " + shell_word((dir_ / "keys").string()) +
                               " && openssl req -x509 -newkey rsa:2048 -nodes -keyout "
                               "custodian_key.pem -out key_custodian.pem -subj /CN=custodian "
                               "-days 2 2>/dev/null")
                                  .c_str()),
                  0);
    }

    // The key an escrow blob holds (hex), as the custodian recovers it with openssl.
    std::string recovered(const std::string& blob) {
        write_file(dir_ / "blob.pem", blob);
        const std::string command =
            "cd " + shell_word(dir_.path().string()) +
            " && openssl cms -decrypt -inform PEM -in blob.pem -inkey keys/custodian_key.pem "
            "-binary -out recovered.bin";
        if (std::system(command.c_str()) != 0) return "";
        return hex(read_file(dir_ / "recovered.bin"));
    }

    static std::string hex(const std::string& bytes) {
        static const char* digits = "0123456789abcdef";
        std::string text;
        for (unsigned char c : bytes) text += {digits[c >> 4], digits[c & 15]};
        return text;
    }

    // The data a board's key block was programmed with, as the simulator logged it, as the key
    // burn-key took (an XTS key, or each half of one, goes into its block byte-reversed); every
    // time it was programmed.
    std::vector<std::string> logged_keys(const std::string& log, const std::string& block) {
        std::vector<std::string> keys;
        std::istringstream in(read_file(dir_ / log));
        std::string name, data;
        while (in >> name >> data) {
            if (name != block) continue;
            std::string reversed;
            for (std::size_t i = data.size(); i >= 2; i -= 2) reversed += data.substr(i - 2, 2);
            keys.push_back(reversed);
        }
        return keys;
    }

    // The blocks the simulator programmed, in order, as its log names them.
    std::vector<std::string> logged_blocks(const std::string& log) {
        std::vector<std::string> blocks;
        std::istringstream in(read_file(dir_ / log));
        std::string name, data;
        while (in >> name >> data) blocks.push_back(name);
        return blocks;
    }

    // A board of its own: an eFuse file by name, an identity drawn when the file is new.
    std::unique_ptr<SimProcess> board(const std::string& name,
                                      std::vector<std::string> options = {}) {
        options.insert(options.end(), {"--efuse-file", (dir_ / (name + ".bin")).string()});
        return std::make_unique<SimProcess>(chip_, options, dir_ / (name + ".stats"),
                                            SimProcess::Identity::drawn);
    }

    // The command line of orvex `words` on a board.
    std::vector<std::string> line_for(const SimProcess& sim,
                                      const std::vector<std::string>& words) {
        std::vector<std::string> line = {
            "--chip", chip_, "--port", sim.device(), "--answer-deadline", "1"};
        line.insert(line.end(), line_options_.begin(), line_options_.end());
        line.insert(line.end(), words.begin(), words.end());
        return line;
    }

    ProgramRun on_board(const SimProcess& sim, const std::vector<std::string>& words) {
        return run_orvex(dir_, line_for(sim, words));
    }

    std::vector<std::string> provision_words(const std::string& manifest = "product.yaml") {
        return {"--do-not-confirm", "provision", manifest, "--records", location_};
    }

    ProgramRun provision(const SimProcess& sim, const std::string& manifest = "product.yaml") {
        return on_board(sim, provision_words(manifest));
    }

    // Waits until the simulator's programming log holds a line: the burn has begun.
    bool burn_began(const std::string& log) {
        for (int waited = 0; read_file(dir_ / log).empty() && waited < 1000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !read_file(dir_ / log).empty();
    }

    std::string value(const SimProcess& sim, const std::string& field) {
        const ProgramRun run = on_board(sim, {"-q", "summary", "--format", "value_only", field});
        EXPECT_EQ(run.code, 0) << run.err;
        return run.out.substr(0, run.out.find_first_of(" \n"));
    }

    ProgramRun records(std::vector<std::string> words) {
        words.insert(words.begin(), "records");
        words.insert(words.end(), {"--records", location_});
        return run_program(dir_, words);
    }

    std::string chip_;
    std::vector<std::string> line_options_;
};

}  // namespace orvex::testing
