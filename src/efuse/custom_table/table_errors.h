#pragma once

#include <stdexcept>
#include <string>

namespace orvex {

// A fault in the user's custom eFuse table. Not a FatalError (the table is the user's input, not
// the program's state), but the process entry reports it the same way: its text, exit code 2.
class InputError : public std::runtime_error {
  public:
    explicit InputError(const std::string& message) : std::runtime_error(message) {}
};

// A row that fails its own check in CSVFuseTable::verify.
class ValidationError : public InputError {
  public:
    ValidationError(const std::string& field_name, const std::string& message)
        : InputError("Entry " + field_name + " invalid: " + message) {}
};

}  // namespace orvex
