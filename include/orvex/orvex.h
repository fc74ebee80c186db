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
// it is used as is and never closed. Returns normally after success, help, a dry run, or an
// interrupt during a burn that was completed and read back. Throws ExitRequest for any other exit
// code (exit_code): not_confirmed for a declined confirmation, nothing_burned for a usage error
// (already reported), partly_burned for an interrupted burn that lacks something (its outcome
// already logged). A fatal error after burning began comes as BurnFailed (a FatalError, its
// account of the chip already logged); other FatalErrors and InputError (a bad custom eFuse
// table) come unchanged, nothing burned.
void main(const std::vector<std::string>& argv = {}, KovaPtr kova = nullptr);

}  // namespace orvex
