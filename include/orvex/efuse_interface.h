#pragma once

#include <memory>
#include <string>

#include "orvex/base_commands.h"
#include "orvex/chip_link.h"
#include "orvex/run_options.h"

// Connection set-up: from the user's choice of chip, port, baud rate and reset mode to a link,
// and from a link to the chip's ready command set. Both are also the programming interface.
namespace orvex {

// A link to the chosen (or detected) chip, connected unless skip_connect. Reads port, baud,
// before, chip, skip_connect, virt, debug, virt_efuse_file, read_only and answer_deadline.
KovaPtr get_kova(const RunOptions& options = {});

// A new, empty command set of the chip `key`.
std::unique_ptr<BaseCommands> _get_command_class(const std::string& key);

// A command set with the chip's eFuses read, over `kova` or else the link get_kova makes.
// Destroying it closes the serial port of a link it opened itself.
std::unique_ptr<BaseCommands> init_commands(const RunOptions& options = {});

}  // namespace orvex
