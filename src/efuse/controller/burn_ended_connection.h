#pragma once

#include <exception>

namespace orvex {

// Thrown when a burn deliberately cut the link to the chip (download mode disabled, or secure
// download mode switched on): the burn is complete and "Successful." is already logged. The
// process entry ends the run with `status` (0); library callers may catch it.
class BurnEndedConnection : public std::exception {
  public:
    explicit BurnEndedConnection(int status_) : status(status_) {}
    const char* what() const noexcept override { return "Successful."; }

    int status;
};

}  // namespace orvex
