#pragma once

#include "orvex/errors.h"

// How far the current run has come towards the chip, for the exit code of an interrupt or a
// failure: a failure before anything was burned leaves the chip as it was, one after burning
// began may not, an interrupt at the confirmation prompt burns nothing. The flags are plain
// signal-safe words: the interrupt handler reads them. Each thread has its own (the runs of a
// station's ports each go their own way).
namespace orvex::run_state {

// Starts a run: not at the prompt, nothing burned.
void begin_run();

// The confirmation prompt waits for its answer while this is set.
void set_at_prompt(bool waiting);
bool at_prompt();

// The burn cycle handed the first block of this run to the chip's controller.
void note_burn_began();
bool burn_began();
// A failed burn read back unchanged, and no burn before it changed the chip.
void note_chip_unchanged();

// The exit code (exit_code) of a failure or an interrupt at this point of the run.
int failure_exit_code();

}  // namespace orvex::run_state
