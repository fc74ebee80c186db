// orvex over a serial port to orvex-sim on a pseudo-terminal: the same commands give the same
// output and the same eFuse file as the --virt runs, and every connection failure ends clearly.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "link/serial/serial_port.h"
#include "serial/sim_process.h"

namespace orvex::testing {
namespace {

// The failure tests look for this hint on standard error. Two of them join it to the message with
// a newline, so it has to start a line of its own there.
const std::string kPortHint = "Please make sure you specified the right port with --port.";

// The output without the lines only a serial connection prints.
std::string without_connection_lines(const std::string& text) {
    // Each kept line is put back with a newline, because getline takes it off. A last line without
    // one would gain it, so the comparisons below hold only when the --virt output ends with a
    // newline.
    std::istringstream in(text);
    std::string line;
    std::string kept;
    while (std::getline(in, line)) {
        // rfind with position 0 can match only at the start of the line, so a line that has these
        // words further in is kept.
        if (line.rfind("Connecting to ", 0) == 0 || line.rfind("Connected to ", 0) == 0) continue;
        kept += line + "\n";
    }
    return kept;
}

// The bytes run from 0xA0 to 0xBF and are all different, so a swapped or shifted byte in one of
// the two eFuse files makes them differ.
std::string key_bytes() {
    std::string key;
    for (int i = 0; i < 32; ++i) key += static_cast<char>(0xA0 + i);
    return key;
}

// One chip of each shape, with a one-bit BLOCK0 field (set by a manifest, then by burn-efuse) and
// the arguments that burn a 32-byte key.
struct Shape {
    const char* chip;
    const char* block0_flag;
    // key.bin is a relative name. It is found because run_orvex changes to the scratch directory
    // first.
    std::vector<std::string> burn_key;
};

const Shape kShapes[] = {
    {"lumet", "DIS_CACHE", {"burn-key", "flash_encryption", "key.bin"}},
    {"rostik", "DIS_DIRECT_BOOT", {"burn-key", "BLOCK_KEY0", "key.bin", "XTS_AES_128_KEY"}},
    {"sorvin", "DIS_ICACHE", {"burn-key", "BLOCK_KEY0", "key.bin", "XTS_AES_128_KEY"}},
};

class SerialVersusVirtual : public ::testing::TestWithParam<Shape> {};

// Both sides keep their state from step to step, the simulator in its process and file and the
// --virt runs in virt.bin. A later step therefore sees what earlier ones burned, and the last
// summary and dump check the sum of all burns. Changing the order of the steps changes what is
// tested.
TEST_P(SerialVersusVirtual, SameOutputAndSameEfuseFile) {
    const Shape shape = GetParam();
    ScratchDir dir;
    write_file(dir / "key.bin", key_bytes());
    write_file(dir / "manifest.yaml",
               std::string("chip: ") + shape.chip + "\nfields:\n  " + shape.block0_flag + ": 1\n");
    // Started once, outside the loop: a simulator for each step would test a restart of the chip
    // as well as the link.
    SimProcess sim(shape.chip, {"--efuse-file", (dir / "sim.bin").string()}, dir / "stats");
    const std::vector<std::vector<std::string>> steps = {
        {"summary"},
        {"dump"},
        {"apply-config", "manifest.yaml"},  // burns, reads back and compares
        {"burn-efuse", shape.block0_flag, "1"},
        shape.burn_key,
        {"summary", "--format", "json"},
        {"dump"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.front());
        std::vector<std::string> serial = {"--chip", shape.chip, "--port", sim.device(),
                                           "--do-not-confirm"};
        // The global options come first and the command with its own arguments is added after
        // them.
        serial.insert(serial.end(), step.begin(), step.end());
        std::vector<std::string> virt = {
            "--chip", shape.chip, "--virt", "--path-efuse-file", "virt.bin", "--do-not-confirm"};
        virt.insert(virt.end(), step.begin(), step.end());
        // The two runs use the same .stdin, .stdout and .stderr files in the scratch directory, so
        // they have to run one after the other. Each result is copied into its ProgramRun before
        // the next run overwrites the files.
        const ProgramRun over_serial = run_orvex(dir, serial);
        const ProgramRun in_process = run_orvex(dir, virt);
        // The --virt run is the reference, so its failure ends the test. A failure over serial is
        // only recorded, and the remaining steps still run.
        ASSERT_EQ(in_process.code, 0) << in_process.out << in_process.err;
        EXPECT_EQ(over_serial.code, 0) << over_serial.err;
        std::string display_name = shape.chip;
        for (char& c : display_name) c = static_cast<char>(std::toupper(c));
        // This line is taken out before the outputs are compared, so it has to be checked here or
        // nothing would notice its absence.
        EXPECT_NE(over_serial.out.find("Connected to " + display_name + " (revision"),
                  std::string::npos);
        EXPECT_EQ(without_connection_lines(over_serial.out), in_process.out);
        EXPECT_EQ(over_serial.err, in_process.err);
        // Compared after every step, so that a difference is reported with the command that caused
        // it. The simulator is still running, so it must have written a burn to its file by the
        // time orvex exits.
        EXPECT_EQ(read_file(dir / "sim.bin"), read_file(dir / "virt.bin"));
    }
    // Two files that are both blank, or both empty, would also be equal. This shows that the burns
    // really set bits.
    EXPECT_NE(read_file(dir / "virt.bin"), std::string(read_file(dir / "virt.bin").size(), '\0'));
}

// The chip name becomes the last part of the test name, such as SameOutputAndSameEfuseFile/lumet.
// GoogleTest needs these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(OneChipOfEachShape, SerialVersusVirtual, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.chip); });

TEST(SerialLink, AutoDetectionFindsTheChipAndAWrongChipIsRefused) {
    ScratchDir dir;
    SimProcess sim("rostik", {}, dir / "stats");
    const ProgramRun detected = run_orvex(dir, {"--port", sim.device(), "summary"});
    EXPECT_EQ(detected.code, 0) << detected.err;
    // The reference run is told its chip by name, so equal output means that detection adds
    // nothing but the connection lines.
    const ProgramRun virt = run_orvex(dir, {"--chip", "rostik", "--virt", "summary"});
    EXPECT_EQ(without_connection_lines(detected.out), virt.out);

    // The same simulator is used again, now with a --chip argument that contradicts what it
    // reports.
    const ProgramRun wrong =
        run_orvex(dir, {"--chip", "sorvin", "--port", sim.device(), "summary"});
    EXPECT_EQ(wrong.code, 2);
    EXPECT_NE(
        wrong.err.find("This chip is ROSTIK, not SORVIN. Wrong --chip argument?\n" + kPortHint),
        std::string::npos)
        << wrong.err;
}

// Under --quiet the lines of connecting and re-connecting are progress, like the run banners:
// standard output holds the value or the document alone, as a script reads it.
TEST(SerialLink, QuietLeavesTheConnectingLinesOut) {
    ScratchDir dir;
    SimProcess sim("sorvin", {}, dir / "stats");
    const ProgramRun value = run_orvex(dir, {"-q", "--chip", "sorvin", "--port", sim.device(),
                                             "summary", "--format", "value_only", "DIS_TWAI"});
    EXPECT_EQ(value.code, 0) << value.err;
    EXPECT_EQ(value.out, "False\n");
    EXPECT_EQ(value.err, "");

    // Detected chip, JSON document.
    const ProgramRun json =
        run_orvex(dir, {"--quiet", "--port", sim.device(), "summary", "--format", "json"});
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_EQ(nlohmann::json::parse(json.out).at("DIS_TWAI").at("value"), false) << json.out;
    EXPECT_EQ(json.err, "");

    // A burn after which the chip is connected again.
    SimProcess usb("sorvin", {"--secure-after-enable", "--usb-jtag-serial"}, dir / "stats2");
    const ProgramRun burn =
        run_orvex(dir, {"-q", "--chip", "sorvin", "--port", usb.device(), "--answer-deadline", "1",
                        "--do-not-confirm", "burn-efuse", "ENABLE_SECURITY_DOWNLOAD", "1"});
    EXPECT_EQ(burn.code, 0) << burn.out << burn.err;
    EXPECT_NE(burn.out.find("Successful.\n"), std::string::npos) << burn.out;
    for (const char* progress :
         {"Connecting to ", "Connected to ", "Re-connecting...", "Connect mode:"}) {
        EXPECT_EQ(burn.out.find(progress), std::string::npos) << progress << "\n" << burn.out;
        EXPECT_EQ(burn.err.find(progress), std::string::npos) << progress << "\n" << burn.err;
    }
}

TEST(SerialLink, BatchedReadKeepsTheSummaryToAFewRoundTrips) {
    ScratchDir dir;
    std::string single_out;
    // The batched pass has to come first: its output is stored in single_out and the pass with
    // single reads is compared with it.
    for (const bool batched : {true, false}) {
        SCOPED_TRACE(batched ? "batched" : "single reads");
        std::vector<std::string> options;
        if (!batched) options.push_back("--no-batch");
        SimProcess sim("sorvin", options, dir / "stats");
        const ProgramRun run =
            run_orvex(dir, {"--chip", "sorvin", "--port", sim.device(), "summary"});
        EXPECT_EQ(run.code, 0) << run.err;
        // stop() waits for the simulator to end and then reads its counts. The device path stays
        // in the object, so it can still be used below.
        const auto stats = sim.stop();
        // Each simulator gets the pseudo-terminal free at the time, maybe another one.
        std::string out = run.out;
        // Each search starts again from the beginning and ends because PORT doesn't contain the
        // path. For example, /dev/pts/4 becomes PORT. An empty path would match for ever, but the
        // SimProcess constructor throws rather than leave it empty.
        for (auto at = out.find(sim.device()); at != std::string::npos; at = out.find(sim.device()))
            out.replace(at, sim.device().size(), "PORT");
        if (batched) {
            // Sync, identify, then blocks and error registers in one read (a slow machine may
            // sync twice). Requests carried out, not answers sent: the host may ask again.
            EXPECT_LE(stats.at("executed"), 6);
            // Kept for the second pass, which has to print the same text from many small reads.
            single_out = out;
        } else {
            EXPECT_GT(stats.at("executed"), 60);  // a request per register
            EXPECT_EQ(out, single_out);
        }
    }
}

// Burns that change the link end successfully when the chip then refuses or changes the link
// (the chip is given up on after one second, not the usual ten, to keep the test short).
TEST(SerialLink, BurnsThatEndTheConnection) {
    ScratchDir dir;
    {
        SimProcess sim("sorvin",
                       {"--efuse-file", (dir / "a.bin").string(), "--stop-after-dis-download"},
                       dir / "stats");
        const ProgramRun run =
            run_orvex(dir, {"--chip", "sorvin", "--port", sim.device(), "--answer-deadline", "1",
                            "--do-not-confirm", "burn-efuse", "DIS_DOWNLOAD_MODE", "1"});
        EXPECT_EQ(run.code, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("Can not re-connect to the chip.\n"
                               "This is the correct behavior as we are actually burning "
                               "DIS_DOWNLOAD_MODE which disables the connection to the chip.\n"
                               "DIS_DOWNLOAD_MODE is enabled.\nSuccessful.\n"),
                  std::string::npos)
            << run.out;
        const ProgramRun after =
            run_orvex(dir, {"--chip", "sorvin", "--port", sim.device(), "summary"});
        EXPECT_EQ(after.code, 2);
        EXPECT_NE(after.err.find(kPortHint), std::string::npos);
        // A burn that may cut the link keeps the pause after the read command, which lets the
        // chip drop the link before the command is answered.
        EXPECT_GE(sim.stop().at("paused_us"), 1000);
    }
    const ProgramRun burned =
        run_orvex(dir, {"--chip", "sorvin", "--virt", "--path-efuse-file", "a.bin", "summary",
                        "--format", "value_only", "DIS_DOWNLOAD_MODE"});
    EXPECT_NE(burned.out.find("True"), std::string::npos) << burned.out;

    SimProcess sim("sorvin", {"--secure-after-enable", "--usb-jtag-serial"}, dir / "stats");
    const ProgramRun run =
        run_orvex(dir, {"--chip", "sorvin", "--port", sim.device(), "--answer-deadline", "1",
                        "--do-not-confirm", "burn-efuse", "ENABLE_SECURITY_DOWNLOAD", "1"});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Connect mode: usb-reset"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Established a connection with the chip.\n"), std::string::npos);
    EXPECT_NE(run.out.find("Secure download mode is enabled.\n"
                           "orvex can not continue to work in Secure download mode.\n"
                           "ENABLE_SECURITY_DOWNLOAD is enabled.\nSuccessful.\n"),
              std::string::npos)
        << run.out;
}

// The chip stops answering inside the burn of BLOCK0: the run cannot read it back, so it cannot
// know whether the block was burned, says what it sent and exits 3.
TEST(SerialLink, AChipThatStopsMidBurnLeavesItsBlocksAsTheyWere) {
    ScratchDir dir;
    SimProcess sim("sorvin",
                   {"--efuse-file", (dir / "sim.bin").string(), "--stop-after-writes", "12"},
                   dir / "stats");
    const std::string before = read_file(dir / "sim.bin");
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run =
        run_orvex(dir, {"--chip", "sorvin", "--port", sim.device(), "--answer-deadline", "2",
                        "--do-not-confirm", "burn-efuse", "DIS_ICACHE", "1"});
    // The deadline, the time the waits of the burn's one script may take, then the search for
    // the chip before the account.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(run.code, 3);
    EXPECT_NE(run.err.find("stopped answering"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("What was sent to the chip, which could not be read back to verify "
                           "it:\n  BLOCK0           burned but not verified\n"),
              std::string::npos)
        << run.err;
    // It answered on this port before: no advice about --port.
    EXPECT_EQ(run.err.find(kPortHint), std::string::npos) << run.err;
    sim.stop();
    EXPECT_EQ(read_file(dir / "sim.bin"), before);
}

TEST(SerialLink, SpoiltAndLostFramesAreRetriedWithoutMisWriting) {
    ScratchDir dir;
    // The seed is fixed so that the choice of frames to spoil or drop doesn't change at random
    // from one test run to the next.
    SimProcess sim("sorvin",
                   {"--efuse-file", (dir / "sim.bin").string(), "--corrupt", "0.04", "--drop",
                    "0.03", "--seed", "5"},
                   dir / "stats");
    // The first element names its type so that the compiler can deduce the element type of the
    // list. The second can then be a plain braced list.
    for (const std::vector<std::string>& step :
         {std::vector<std::string>{"burn-efuse", "DIS_ICACHE", "1"}, {"summary"}}) {
        std::vector<std::string> serial = {"--chip", "sorvin", "--port", sim.device(),
                                           "--do-not-confirm"};
        serial.insert(serial.end(), step.begin(), step.end());
        std::vector<std::string> virt = {
            "--chip", "sorvin", "--virt", "--path-efuse-file", "virt.bin", "--do-not-confirm"};
        virt.insert(virt.end(), step.begin(), step.end());
        const ProgramRun over_serial = run_orvex(dir, serial);
        const ProgramRun in_process = run_orvex(dir, virt);
        EXPECT_EQ(over_serial.code, 0) << over_serial.err;
        EXPECT_EQ(without_connection_lines(over_serial.out), in_process.out);
    }
    const auto stats = sim.stop();
    // With no frame spoilt or lost, the test would pass without a single retry, so at least one is
    // required.
    EXPECT_GT(stats.at("spoilt") + stats.at("lost"), 0);
    // A retried write that was carried out wrongly could still give the right text, so the burned
    // bits are compared as well.
    EXPECT_EQ(read_file(dir / "sim.bin"), read_file(dir / "virt.bin"));
}

TEST(SerialLink, BusyRefusedAndMissingPortsFailClearly) {
    ScratchDir dir;
    SimProcess sim("sorvin", {}, dir / "stats");
    {
        // The test process itself holds the port until the end of this block, while orvex tries to
        // open it from another process.
        SerialPort holder(sim.device(), 115200);
        const ProgramRun busy =
            run_orvex(dir, {"--chip", "sorvin", "--port", sim.device(), "summary"});
        EXPECT_EQ(busy.code, 2);
        EXPECT_NE(busy.err.find("the port is busy"), std::string::npos) << busy.err;
        EXPECT_NE(busy.err.find(kPortHint), std::string::npos);
        // A second open has to fail within the same process too, not only between two processes.
        EXPECT_THROW(SerialPort(sim.device(), 115200), FatalError);
    }
    // The first simulator is still running, so this one gets a statistics file of its own.
    SimProcess refusing("sorvin", {"--refuse"}, dir / "stats2");
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun refused = run_orvex(dir, {"--port", refusing.device(), "summary"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("Failed to connect to the chip on " + refusing.device() +
                               ": no answer to sync"),
              std::string::npos)
        << refused.err;

    // The path lies in this test's own scratch directory, where nothing creates a file of that
    // name.
    const ProgramRun missing =
        run_orvex(dir, {"--port", (dir / "no-such-port").string(), "summary"});
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("the port doesn't exist\n" + kPortHint), std::string::npos)
        << missing.err;
}

}  // namespace
}  // namespace orvex::testing
