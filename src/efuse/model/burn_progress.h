#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Who follows a burn as it goes, such as a station's view of one port: told as each block is
// handed to the chip, with its place among the blocks of this burn, and when the chip is read back
// to verify it. One observer per thread, so that the runs of a station's ports each report their
// own.
namespace orvex::burn_progress {

struct Step {
    std::string block;
    std::size_t index = 0;      // from 1
    std::size_t count = 0;      // blocks this burn programs
    bool reading_back = false;  // every block is programmed: the chip is read back (no block)
};

using Observer = std::function<void(const Step&)>;

// While it lives, this thread's burns report to `observer`.
class Scope {
  public:
    explicit Scope(Observer observer);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    Observer previous_;
};

void report(const Step& step);

}  // namespace orvex::burn_progress
