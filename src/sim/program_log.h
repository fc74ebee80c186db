#pragma once

#include <string>

#include "core/file_descriptor.h"
#include "efuse/emulator/emulate_efuse_controller_base.h"

namespace orvex::sim {

// A test aid of the simulator only: one line per block the chip programs, "BLOCK_NAME HEX", the
// data in address order (lowest address first), keys included, so that a test can see which key
// a board received. The file is appended to and readable by its owner only.
class ProgramLog {
  public:
    explicit ProgramLog(const std::string& path);
    // Has the controller report every block it programs here; the log must outlive it.
    void watch(EmulateEfuseControllerBase& controller);

  private:
    void append(const BlockDefinition& row, const BlockWords& data);

    std::string path_;
    FileDescriptor fd_;
};

}  // namespace orvex::sim
