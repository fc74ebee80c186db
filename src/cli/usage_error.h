#pragma once

#include <stdexcept>
#include <string>

namespace orvex {

// A mistake in the command line (unknown option or command, bad value, missing argument). The
// command line reports it with a pointer to the help and exits with code 2.
class UsageError : public std::runtime_error {
  public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace orvex
