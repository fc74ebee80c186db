#pragma once

namespace orvex {

class KovaEfusesBase;

namespace commands {

// Runs the controller's coding check and prints every faulty BLOCK0 field and every other faulty
// block with its write protection; true when any block has errors.
bool get_error_summary(KovaEfusesBase& efuses);

// Reports coding errors; with `recovery` re-burns every faulty block that holds data (highest
// block first, after one confirmation) and checks again. FatalError when errors remain.
void check_error(KovaEfusesBase& efuses, bool recovery = false, bool do_not_confirm = false);

}  // namespace commands
}  // namespace orvex
