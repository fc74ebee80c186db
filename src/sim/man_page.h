#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace orvex::sim {

// The manual page orvex-sim(1) in roff, made from the options the simulator's parser reads, so
// that a new option is on the page as soon as it is on the command line.
std::string man_page(const CLI::App& app);

}  // namespace orvex::sim
