#pragma once

#include <string>
#include <vector>

#include "efuse/bit_string.h"

namespace orvex {

class EfuseBlockBase;
class EfuseFieldBase;
class KovaEfusesBase;

// What every burn command shares: finding the fields and blocks it was given, and keeping the
// eFuse set's pending data as it was when the command fails before its burn.

// The field with this name or alternative name; a clear FatalError, with the closest names, when
// there is none (also used by summary's value_only form).
EfuseFieldBase& find_efuse(KovaEfusesBase& efuses, const std::string& name);
// The block with this name or alias; a clear FatalError when there is none.
EfuseBlockBase& find_block(KovaEfusesBase& efuses, const std::string& name);

// Takes a copy of every block's pending data. Unless released, the copy is put back when the
// guard goes away, so a command that fails while staging (or whose burn the user declines)
// leaves nothing behind for a later burn.
class StagedDataGuard {
  public:
    explicit StagedDataGuard(KovaEfusesBase& efuses);
    ~StagedDataGuard();
    StagedDataGuard(const StagedDataGuard&) = delete;
    StagedDataGuard& operator=(const StagedDataGuard&) = delete;

    void restore();
    void release() { active_ = false; }

  private:
    KovaEfusesBase& efuses_;
    std::vector<BitString> pending_;
    bool active_ = true;
};

// Runs the set's burn cycle with its batch check on; false when batch mode deferred it. A declined
// confirmation puts the pending data back as `guard` saw it before passing the refusal on.
bool burn_staged(KovaEfusesBase& efuses, StagedDataGuard& guard);

}  // namespace orvex
