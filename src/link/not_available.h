#pragma once

#include <string>

#include "link/fatal_error.h"

namespace orvex {

// A part of the system that this build does not provide yet. It is a fatal error like any other;
// its own type lets the help output go on without the missing part.
class NotAvailableError : public FatalError {
  public:
    explicit NotAvailableError(const std::string& what_is_missing)
        : FatalError(what_is_missing + " is not available yet.") {}
};

}  // namespace orvex
