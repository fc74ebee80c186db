#pragma once

// The errors the library raises to its callers.

#include <exception>
#include <stdexcept>
#include <string>

namespace orvex {

// The exit codes of a run: the program's, and the codes `main` hands to a library caller in
// ExitRequest.
namespace exit_code {
inline constexpr int done = 0;            // the run did everything it was asked
inline constexpr int not_confirmed = 1;   // the burn was not confirmed: nothing was burned
inline constexpr int nothing_burned = 2;  // refused, or failed before anything was burned
inline constexpr int partly_burned = 3;   // failed after burning began
}  // namespace exit_code

// The error of every fatal condition. The process entry reports its text and exits with code 2;
// library callers receive it.
class FatalError : public std::runtime_error {
  public:
    explicit FatalError(const std::string& message) : std::runtime_error(message) {}
};

// A fatal condition met after the burn had begun: the chip may hold part of what was asked. The
// burn cycle has logged its account of what the chip holds (on standard error); the process
// entry reports the text like any fatal error and exits with code 3.
class BurnFailed : public FatalError {
  public:
    explicit BurnFailed(const std::string& message) : FatalError(message) {}
};

// A request to end the run with an exit code, raised after everything to say has been said
// (help shown, a usage error reported, a burn declined, a removed command used, an interrupted
// burn accounted for). `main` returns normally for code 0 and passes other codes (exit_code) on
// to its caller.
class ExitRequest : public std::exception {
  public:
    explicit ExitRequest(int code) : code_(code) {}
    int code() const { return code_; }
    const char* what() const noexcept override { return "exit request"; }

  private:
    int code_;
};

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
