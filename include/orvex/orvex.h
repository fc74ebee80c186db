#pragma once

// The programming interface of orvex: run a command line, or set up a chip's command set and
// call its operations.

#include <string>
#include <vector>

#include "core/exit_request.h"
#include "core/fatal_error.h"
#include "efuse/custom_table/table_errors.h"
#include "link/chip_link.h"
#include "ops/base_commands.h"
#include "ops/efuse_interface.h"
#include "ops/registry.h"

namespace orvex {

// Runs one command line. `argv` holds the words (each option and each value its own word); when
// empty, the process's own arguments are used. `kova` is a connected link the caller keeps:
// it is used as is and never closed. Returns normally after success, help or a declined
// confirmation; throws ExitRequest for any other exit code (a usage error has then already been
// reported), and FatalError and InputError (a bad custom eFuse table) unchanged.
void main(const std::vector<std::string>& argv = {}, KovaPtr kova = nullptr);

}  // namespace orvex
