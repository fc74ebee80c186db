#pragma once

#include <exception>

namespace orvex {

// A request to end the run with an exit code, raised after everything to say has been said
// (help shown, a usage error reported, a burn declined, a removed command used). `main` returns
// normally for code 0 and passes other codes on to its caller.
class ExitRequest : public std::exception {
  public:
    explicit ExitRequest(int code) : code_(code) {}
    int code() const { return code_; }
    const char* what() const noexcept override { return "exit request"; }

  private:
    int code_;
};

}  // namespace orvex
