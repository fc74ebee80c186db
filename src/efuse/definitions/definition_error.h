#pragma once

#include <string>

#include "core/fatal_error.h"

namespace orvex {

// A fault in a definition file shipped with the program (or in a record the program makes):
// it stops start-up like any fatal error.
class DefinitionError : public FatalError {
  public:
    explicit DefinitionError(const std::string& message) : FatalError(message) {}
};

}  // namespace orvex
