#pragma once

#include <string>

namespace orvex::cli {

// The manual page orvex(1) in roff, made from the command tables the parser reads: the global
// options, and every command any chip registers with its arguments, options and help.
std::string man_page();

}  // namespace orvex::cli
