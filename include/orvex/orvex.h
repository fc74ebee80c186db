#pragma once

// The programming interface of orvex: run a command line, or set up a chip's command set and
// call its operations. Everything here is under include/orvex/; a caller needs no other header.

#include <string>
#include <vector>

#include "orvex/base_commands.h"
#include "orvex/chip_link.h"
#include "orvex/efuse_interface.h"
#include "orvex/errors.h"
#include "orvex/registry.h"

namespace orvex {

// Runs one command line. `argv` holds the words (each option and each value its own word); when
// empty, the process's own arguments are used. `kova` is a connected link the caller keeps:
// it is used as is and never closed. Returns normally after success, help or a declined
// confirmation; throws ExitRequest for any other exit code (a usage error has then already been
// reported), and FatalError and InputError (a bad custom eFuse table) unchanged.
void main(const std::vector<std::string>& argv = {}, KovaPtr kova = nullptr);

}  // namespace orvex
