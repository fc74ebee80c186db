#pragma once

namespace orvex {

// The eFuse controller as an eFuse set drives it: reading the coding scheme, the set-up before a
// block's words are written to the program registers, programming a block, reloading the read
// registers and the coding-error report. Each controller model implements it; the set reaches
// its controller only through it.
class EfuseController {
  public:
    virtual ~EfuseController() = default;

    // The coding scheme of the blocks after BLOCK0.
    virtual int read_coding_scheme() = 0;
    // Prepares the controller before the words of a block are written (nothing by default).
    virtual void efuse_controller_setup() {}
    // Starts the burn of block `block` from the program registers; true when a failure was seen.
    virtual bool write_efuses(int block) = 0;
    // Makes the controller reload its read registers.
    virtual void efuse_read() = 0;
    // Refreshes every block's fail/num_errors (and BLOCK0's error_bits); logs the blocks in error
    // unless silent; true when any block failed.
    virtual bool get_coding_scheme_warnings(bool silent = false) = 0;

  protected:
    EfuseController() = default;
    EfuseController(const EfuseController&) = default;
    EfuseController& operator=(const EfuseController&) = default;
};

}  // namespace orvex
