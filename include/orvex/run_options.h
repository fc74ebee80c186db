#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "orvex/chip_link.h"

namespace orvex {

// Everything that sets up one run: the link (`get_kova`), the command set (`init_commands`) and
// the chip's eFuse set. Fill it with designated initializers; each part reads only its own
// members. The command line fills it from its global options.
struct RunOptions {
    std::optional<std::string> port{};
    int baud = KOVA_ROM_BAUD;
    std::string before = "default-reset";
    std::string chip = "auto";  // a chip key or "auto"
    // A link made by the caller; then port, baud, before and chip are not used and the caller
    // closes the port.
    KovaPtr kova{};
    // Make the link without touching any port, and build the eFuse set from the definitions
    // alone, reading nothing from the chip.
    bool skip_connect = false;
    bool virt = false;  // the chip's virtual eFuse controller instead of a serial link
    bool debug = false;
    std::optional<std::string> virt_efuse_file{};
    bool do_not_confirm = false;
    std::optional<std::filesystem::path> extend_efuse_table{};  // the user's custom table
    bool batch_mode = false;
    // Every burn runs its checks and shows what it would burn, then stops before the
    // confirmation: nothing is burned (the command line's --dry-run).
    bool dry_run = false;
    // The run only reads the virtual eFuse file: it holds the file's lock together with other
    // such runs instead of alone (a burn through such a link is not guarded against them).
    bool read_only = false;
    // Burn some BLOCK0 fields after the rest (the command line's --postpone, on there by default).
    bool postpone = false;
    // How long a request to a chip on a serial port may go unanswered (for every link of the
    // process); absent: as it was (10 s unless set before).
    std::optional<std::chrono::milliseconds> answer_deadline{};
    // The command line's --quiet; read by the command line alone.
    bool quiet = false;
};

}  // namespace orvex
