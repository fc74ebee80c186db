#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "orvex/base_commands.h"
#include "orvex/chip_link.h"

// Connection set-up: from the user's choice of chip, port, baud rate and reset mode to a link,
// and from a link to the chip's ready command set. Both are also the programming interface.
namespace orvex {

struct KovaOptions {
    std::optional<std::string> port{};
    int baud = 115200;
    std::string before = "default-reset";
    std::string chip = "auto";  // a chip key or "auto"
    bool skip_connect = false;  // create the link without touching any port
    bool virt = false;          // the chip's virtual eFuse controller instead of a serial link
    bool debug = false;
    std::optional<std::string> virt_efuse_file{};
    // The run only reads the virtual eFuse file: it holds the file's lock together with other
    // such runs instead of alone (a burn through such a link is not guarded against them).
    bool read_only = false;
};

// A link to the chosen (or detected) chip, connected unless skip_connect.
KovaPtr get_kova(const KovaOptions& options = {});

struct InitOptions {
    std::optional<std::string> port{};
    int baud = 115200;
    std::string before = "default-reset";
    std::string chip = "auto";
    // A link made by the caller; then port, baud, before and chip are not used and the caller
    // closes the port.
    KovaPtr kova{};
    bool skip_connect = false;
    bool virt = false;
    bool debug = false;
    std::optional<std::string> virt_efuse_file{};
    bool do_not_confirm = false;
    std::optional<std::filesystem::path> extend_efuse_table{};
    bool batch_mode = false;
    // Every burn runs its checks and shows what it would burn, then stops before the
    // confirmation: nothing is burned (the command line's --dry-run).
    bool dry_run = false;
    // As KovaOptions::read_only.
    bool read_only = false;
};

// A new, empty command set of the chip `key`.
std::unique_ptr<BaseCommands> _get_command_class(const std::string& key);

// A command set with the chip's eFuses read. Destroying it closes the serial port of a link it
// opened itself.
std::unique_ptr<BaseCommands> init_commands(const InitOptions& options = {});

}  // namespace orvex
