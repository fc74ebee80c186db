#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/board_identity.h"

namespace orvex::sim {

// What the simulated chip is and how its line behaves.
struct SimOptions {
    std::string chip;                       // chip key
    std::optional<std::string> efuse_file;  // keeps the eFuse memory between runs
    bool debug = false;
    BoardIdentityOptions identity;
    std::optional<std::string> program_log;  // test aid: every block's programmed data, keys too

    // Line and loader.
    int line_rate = 0;             // emulate this baud rate's byte time; 0: as fast as the pty
    double latency_ms = 0;         // added before each answer
    bool no_batch = false;         // a loader without the batched read
    int protocol = 2;              // the highest protocol version the loader speaks
    bool stub = false;             // report a loader stub
    bool usb_jtag_serial = false;  // the chip sits on its own USB-JTAG-serial bridge

    // Security and burn consequences.
    bool secure_download = false;          // start in secure download mode
    bool stop_after_dis_download = false;  // go silent for good once DIS_DOWNLOAD_MODE is set
    bool secure_after_enable = false;      // drop the link and come back in secure download
                                           // mode once ENABLE_SECURITY_DOWNLOAD is set
    // Faults.
    double corrupt = 0;  // fraction of frames (either way) spoilt on the line
    double drop = 0;     // fraction of frames (either way) lost
    std::uint32_t seed = 1;
    bool refuse = false;                             // never answer
    std::optional<std::uint64_t> stop_after_writes;  // go silent at this WRITE_REG (not done)
    // Drop the link at this WRITE_REG (not done), as a lost cable or a reset would; a new sync
    // finds the chip again with everything burned before.
    std::optional<std::uint64_t> lose_link_at_write;
    // Stalls, as a USB-serial adapter has them: for `time` the loader hears nothing and says
    // nothing, then goes on. One begins at the given valid request frame (counting from 1),
    // which is carried out but whose answer is lost, or at the given byte received (counting
    // from 1), where the frame it is part of is cut.
    struct Stall {
        enum class At { request, byte } at = At::request;
        std::uint64_t number = 0;
        std::chrono::milliseconds time{0};
    };
    std::vector<Stall> stalls;

    std::optional<std::string> stats_file;   // written when the simulator ends
    std::optional<std::string> write_trace;  // every register write the controller sees
    std::optional<std::string> link;         // a symbolic link to the pseudo-terminal
};

}  // namespace orvex::sim
