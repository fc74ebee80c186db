#pragma once

#include <sstream>
#include <string>

#include "core/log.h"

namespace orvex::testing {

// Takes the console log for as long as it lives, then gives it back to the console (also when a
// test fails or throws half-way).
class LogCapture {
  public:
    LogCapture() { log::set_output(&out_); }
    ~LogCapture() { log::set_output(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const { return out_.str(); }
    bool has(const std::string& part) const { return text().find(part) != std::string::npos; }
    // Forgets what was logged so far.
    void clear() { out_.str(""); }

  private:
    std::ostringstream out_;
};

}  // namespace orvex::testing
