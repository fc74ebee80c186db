// orvex-sim: a chip on a pseudo-terminal. It prints the terminal's device path, then answers the
// orvex serial protocol as the chosen chip's loader would, over that chip's virtual eFuse
// controller, until it is stopped (SIGTERM or SIGINT).
#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "sim/man_page.h"
#include "sim/pty_server.h"
#include "sim/sim_options.h"
#include "sim/simulated_chip.h"

namespace {

// Shared by the signal handler, which sets it, and the server, which gets it by reference through
// serve().
std::atomic<bool> g_stop{false};

// Does no more than set the flag, because little else is allowed in a signal handler; the closing
// work is left to main() after serve() returns.
void request_stop(int) {
    g_stop = true;
}

// Writes one "name value" pair a line and replaces what the file held before.
void write_stats(const std::string& path, const orvex::sim::SimStats& s) {
    std::ofstream out(path);
    out << "frames_received " << s.frames_received << "\n"
        << "bad_frames " << s.bad_frames << "\n"
        << "answers_sent " << s.answers_sent << "\n"
        << "executed " << s.executed << "\n"
        << "spoilt " << s.spoilt << "\n"
        << "lost " << s.lost << "\n"
        << "stalls " << s.stalls << "\n"
        << "stalled_bytes " << s.stalled_bytes << "\n"
        << "bytes_in " << s.bytes_in << "\n"
        << "bytes_out " << s.bytes_out << "\n"
        << "data_bytes " << s.data_bytes << "\n"
        << "register_writes " << s.register_writes << "\n"
        << "paused_us " << s.paused_us << "\n"
        << "busy_seconds " << s.busy_seconds << "\n"
        << "host_seconds " << s.host_seconds << "\n";
}

// "NUMBER:MILLISECONDS" of a --stall-at-* option.
orvex::sim::SimOptions::Stall parse_stall(orvex::sim::SimOptions::Stall::At at,
                                          const std::string& text) {
    // "40:2000" has its colon at 2, so the number is "40" and the time "2000"; both are then used
    // in full, 2 and 4 characters.
    const std::size_t colon = text.find(':');
    std::size_t used_number = 0;
    std::size_t used_time = 0;
    orvex::sim::SimOptions::Stall stall;
    stall.at = at;
    // stoull and stoll throw invalid_argument or out_of_range, both logic errors, so every refusal
    // in this block reaches the one message below.
    try {
        if (colon == std::string::npos) throw std::invalid_argument(text);
        const std::string number = text.substr(0, colon);
        const std::string time = text.substr(colon + 1);
        stall.number = std::stoull(number, &used_number);
        stall.time = std::chrono::milliseconds(std::stoll(time, &used_time));
        // The conversions stop at the first character that does not fit: "40x" gives 40 with 2 of
        // 3 characters used, and is refused. stoull also takes "-1" and wraps it to a huge number,
        // hence the test for '-'. Requests and bytes count from 1, so 0 is refused, while a time
        // of 0 is allowed.
        if (used_number != number.size() || used_time != time.size() || stall.number == 0 ||
            stall.time.count() < 0 || number.front() == '-') {
            throw std::invalid_argument(text);
        }
    } catch (const std::logic_error&) {
        throw CLI::ValidationError("'" + text + "' is not NUMBER:MILLISECONDS (e.g. 40:2000)");
    }
    return stall;
}

}  // namespace

// Returns 0 after a normal stop, for --help and for the manual page, and 2 for a usage error or a
// failure while setting up or serving.
int main(int argc, char** argv) {
    // The options below are bound to members of this object and filled in by app.parse(), so it
    // must outlive the parser. An option left out keeps its member's default.
    orvex::sim::SimOptions o;
    CLI::App app{
        "orvex-sim - a chip on a pseudo-terminal for orvex, over the chip's virtual "
        "eFuse controller. Prints the device path, then serves until stopped."};
    app.add_option("--chip,-c", o.chip, "Chip key of the simulated chip.")->required();
    app.add_option("--efuse-file", o.efuse_file,
                   "Keep the eFuse memory in this file (the --path-efuse-file format).");
    app.add_flag("--debug", o.debug, "Print block data as the virtual controller programs it.");
    // Stays an empty optional when not given, which is how give_identity() tells a chosen MAC from
    // one to draw.
    app.add_option("--mac", o.identity.mac,
                   "The board's factory MAC, as orvex summary shows it (AA:BB:CC:DD:EE:FF). "
                   "Without it a new board gets one at random.");
    app.add_option("--unique-id", o.identity.unique_id,
                   "The board's unique id, on a chip that has one: hexadecimal, as orvex summary "
                   "shows it. Without it a new board gets one at random.");
    app.add_flag("--blank-identity", o.identity.blank,
                 "Leave a new board's factory MAC and unique id all zero.");
    app.add_option("--program-log", o.program_log,
                   "Test aid of the simulator only: append to this file one line per block "
                   "programmed, its name and data (hexadecimal, lowest address first), key bytes "
                   "included. Never use it with real keys.");
    app.add_option("--line-rate", o.line_rate,
                   "Take as long as this baud rate needs for every byte (8N1).")
        ->check(CLI::PositiveNumber);
    app.add_option("--latency-ms", o.latency_ms, "Wait this long before each answer.")
        ->check(CLI::NonNegativeNumber);
    app.add_flag("--no-batch", o.no_batch, "A loader without the batched read.");
    // The range includes both ends, so 1 and 2 are the values accepted.
    app.add_option("--protocol", o.protocol,
                   "The highest version of the orvex serial protocol the loader speaks (1: no "
                   "register scripts).")
        ->check(CLI::Range(1, 2));
    app.add_flag("--stub", o.stub, "Report a loader stub instead of the ROM loader.");
    app.add_flag("--usb-jtag-serial", o.usb_jtag_serial,
                 "Report the chip's own USB-JTAG-serial bridge (reconnects use usb-reset).");
    app.add_flag("--secure-download", o.secure_download, "Answer in secure download mode.");
    app.add_flag("--stop-after-dis-download", o.stop_after_dis_download,
                 "Stop answering for good once DIS_DOWNLOAD_MODE is burned.");
    app.add_flag("--secure-after-enable", o.secure_after_enable,
                 "Once ENABLE_SECURITY_DOWNLOAD is burned, drop the link and come back in secure "
                 "download mode.");
    // A fraction, not a percentage: 0.25 stands for a quarter of the frames, and values above 1
    // are refused.
    app.add_option("--corrupt", o.corrupt, "Spoil this fraction of frames, either way.")
        ->check(CLI::Range(0.0, 1.0));
    app.add_option("--drop", o.drop, "Lose this fraction of frames, either way.")
        ->check(CLI::Range(0.0, 1.0));
    app.add_option("--seed", o.seed, "Seed of the fault choices.");
    app.add_flag("--refuse", o.refuse, "Never answer (no chip in download mode).");
    app.add_option("--stop-after-writes", o.stop_after_writes,
                   "Stop answering at this register write, without doing it.")
        ->check(CLI::PositiveNumber);
    app.add_option("--lose-link-at-write", o.lose_link_at_write,
                   "Drop the link at this register write, without doing it; a new sync (a "
                   "reconnection) finds the chip again.")
        ->check(CLI::PositiveNumber);
    // Both stall options end up in o.stalls but need different `at` values, so their texts are
    // gathered separately and converted after parsing. The vectors are what allow an option to be
    // repeated.
    std::vector<std::string> request_stalls;
    std::vector<std::string> byte_stalls;
    app.add_option("--stall-at-request", request_stalls,
                   "NUMBER:MILLISECONDS: at this valid request frame (counting from 1), carry it "
                   "out, then hear and say nothing for this long (its answer is lost). May be "
                   "repeated.");
    app.add_option("--stall-at-byte", byte_stalls,
                   "NUMBER:MILLISECONDS: at this byte received (counting from 1), hear and say "
                   "nothing for this long (the frame it is part of is cut). May be repeated.");
    app.add_option("--trace-writes", o.write_trace,
                   "Write every register write and update the chip's controller sees to this "
                   "file, one a line.");
    app.add_option("--stats", o.stats_file, "Write what was seen on the line here at the end.");
    app.add_option("--link", o.link, "Also reach the terminal through this symbolic link.");
    // The build writes the manual page with the hidden word --_generate-man.
    if (argc == 2 && std::string(argv[1]) == "--_generate-man") {
        std::cout << orvex::sim::man_page(app);
        return 0;
    }
    try {
        app.parse(argc, argv);
        // parse_stall() runs inside this try because its ValidationError is a ParseError, so a
        // malformed stall ends like any other wrong value. Request stalls are stored before byte
        // stalls, whatever their order on the command line.
        for (const std::string& text : request_stalls)
            o.stalls.push_back(parse_stall(orvex::sim::SimOptions::Stall::At::request, text));
        for (const std::string& text : byte_stalls)
            o.stalls.push_back(parse_stall(orvex::sim::SimOptions::Stall::At::byte, text));
    } catch (const CLI::ParseError& error) {
        // --help ends here with 0; a wrong option or value is a usage error, 2 as in orvex.
        return app.exit(error) == 0 ? 0 : 2;
    }

    try {
        // The server is built over the chip, so the chip is declared first and destroyed last.
        orvex::sim::SimulatedChip chip(o);
        orvex::sim::PtyServer server(o, chip);
        if (o.link) {
            // create_symlink() fails when the name exists, so a link left by an earlier run has to
            // go first; remove() accepts a path that does not exist.
            std::filesystem::remove(*o.link);
            std::filesystem::create_symlink(server.device(), *o.link);
        }
        // The handlers are set before the path is printed: whoever reads the path may send SIGTERM
        // at once, and that must still end through serve() and the steps after it.
        std::signal(SIGTERM, request_stop);
        std::signal(SIGINT, request_stop);
        // With SIGPIPE ignored, writing to a closed pipe becomes an error on the stream instead of
        // ending the process.
        std::signal(SIGPIPE, SIG_IGN);
        // std::endl flushes. On a pipe the path could otherwise stay in the buffer while serve()
        // runs, and the reader would wait for it.
        std::cout << server.device() << std::endl;
        server.serve(g_stop);
        // Written after serve() has returned, so the counts cover the whole run.
        if (o.stats_file) write_stats(*o.stats_file, server.stats());
        if (o.link) std::filesystem::remove(*o.link);
    } catch (const std::exception& error) {
        // Errors go to stderr, which keeps stdout to the device path for a program that reads it.
        std::cerr << "orvex-sim: " << error.what() << std::endl;
        return 2;
    }
    return 0;
}
