#pragma once

#include <stdexcept>
#include <string>

namespace orvex {

// The error of every fatal condition. The process entry reports its text and exits with code 2;
// library callers receive it.
class FatalError : public std::runtime_error {
  public:
    explicit FatalError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace orvex
