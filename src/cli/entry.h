#pragma once

#include <string>
#include <vector>

namespace orvex {

// The process entry: runs the command line and turns failures into messages and exit codes.
int _main(int argc, char** argv);

// One command line run as the process entry runs it (without the signal set-up): its failures
// reported, its exit code returned. A station runs each port's board so, on its own thread.
int exit_code_of(const std::vector<std::string>& words);

}  // namespace orvex
