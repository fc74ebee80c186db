#pragma once

namespace orvex {

// The process entry: runs the command line and turns failures into messages and exit codes.
int _main(int argc, char** argv);

}  // namespace orvex
