#pragma once

#include <string>
#include <vector>

#include "link/chip_link.h"

namespace orvex {
class BaseCommands;
class KovaEfusesBase;
}  // namespace orvex

namespace orvex::cli {

// What one run of the command line shares between the group and all its commands. Entries
// written while one command is parsed or run are seen by every later one.
struct EfuseContext {
    KovaPtr kova;                        // a connected link handed in by a library caller
    bool is_help = false;                // "-h" or "--help" stands anywhere on the line
    std::string chip = "auto";           // the chip named by the first "--chip" or "-c" word
    std::vector<std::string> used_cmds;  // command words of the line, as typed
    std::vector<std::string> args;       // the words after regrouping
    bool debug = false;
    BaseCommands* commands = nullptr;
    KovaEfusesBase* efuses = nullptr;
    bool do_not_confirm = false;
    bool show_sensitive_info_entry = false;  // turned on by --show-sensitive-info alone

    // True when secret values may be shown; says so each time they will be hidden.
    bool show_sensitive_info() const;
};

}  // namespace orvex::cli
