#pragma once

#include <exception>
#include <vector>

#include "core/fatal_error.h"
#include "link/chip_link.h"

namespace orvex {

// The chip did not take the read command (or stopped answering while it ran): the first place
// where a burn that cuts the link to the chip shows. Carries the error as it came, which whoever
// handles the loss throws on.
class ReadCommandFailed : public FatalError {
  public:
    explicit ReadCommandFailed(std::exception_ptr cause, const char* text)
        : FatalError(text), cause_(std::move(cause)) {}
    [[noreturn]] void rethrow_cause() const { std::rethrow_exception(cause_); }

  private:
    std::exception_ptr cause_;
};

// The eFuse controller as an eFuse set drives it: register access in steps (reading the coding
// scheme, the set-up before a block's words are written to the program registers, programming a
// block, clearing the program registers, reloading the read registers and the coding-error
// report). Each controller model implements it; the set reaches its controller only through it.
// The order of the steps in a block's burn, and what a lost connection means, are the block
// burn's (efuse/model/block_burn.h), not the controller's.
class EfuseController {
  public:
    virtual ~EfuseController() = default;

    // The coding scheme of the blocks after BLOCK0.
    virtual int read_coding_scheme() = 0;
    // Prepares the controller before the words of a block are written (nothing by default).
    virtual void efuse_controller_setup() {}
    // Programs block `block` from the program registers and waits until the controller is done.
    virtual void program(int block) = 0;
    // Clears the program registers after a program (nothing where each block has its own).
    virtual void clear_program_buffer() {}
    // Makes the controller reload its read registers. A controller whose read command can be
    // what cuts the link throws ReadCommandFailed when the command is not taken.
    virtual void efuse_read() = 0;
    // Refreshes every block's fail/num_errors (and BLOCK0's error_bits); logs the blocks in error
    // unless silent; true when any block failed.
    virtual bool get_coding_scheme_warnings(bool silent = false) = 0;
    // The next `rounds` efuse_read calls follow each other with only their error reports read
    // between them, up to the first report that shows an error in block `block_id`, and
    // `then_read` is read after the last. A controller whose link can carry them ahead in one
    // request may, reading `then_read` after the last (nothing by default); the writes stay the
    // same.
    virtual void expect_read_rounds(int block_id, int rounds,
                                    const std::vector<RegisterRange>& then_read) {
        (void)block_id;
        (void)rounds;
        (void)then_read;
    }

    // The program steps in the order a block's burn runs them, for callers that want them as
    // one: true when the decoders report a failure.
    bool write_efuses(int block) {
        program(block);
        clear_program_buffer();
        efuse_read();
        return get_coding_scheme_warnings(true);
    }

  protected:
    EfuseController() = default;
    EfuseController(const EfuseController&) = default;
    EfuseController& operator=(const EfuseController&) = default;
};

}  // namespace orvex
