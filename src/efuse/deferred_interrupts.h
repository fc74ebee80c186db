#pragma once

#include <signal.h>

namespace orvex {

// While an object of this type lives, an interrupt (Ctrl-C), a termination request or a hang-up
// waits; it is delivered when the last such object goes away. Steps that must finish once begun
// hold one: replacing the virtual eFuse file (so no temporary file stays and the file is the old
// image or the new one) and programming the blocks of one burn (so a burn is never cut between
// blocks). Only SIGKILL can still stop them; what it leaves is cleaned up by the next run.
class DeferredInterrupts {
  public:
    DeferredInterrupts();
    ~DeferredInterrupts();
    DeferredInterrupts(const DeferredInterrupts&) = delete;
    DeferredInterrupts& operator=(const DeferredInterrupts&) = delete;

    // Takes every held-back signal that has arrived, so that it is not delivered when the guards
    // end; returns the first one's number, or 0 when none came. For a step that reports the
    // interrupt itself.
    static int take_pending();

    // While a station job runs, one thread of its own takes these signals (they are blocked in
    // every other thread) and stops the job: take_pending then leaves them to it and returns 0,
    // so a board that burned well is never failed by the interrupt.
    static void leave_to_signal_thread(bool on);

  private:
    sigset_t previous_;
};

}  // namespace orvex
