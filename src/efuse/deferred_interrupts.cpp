#include "efuse/deferred_interrupts.h"

#include <pthread.h>

#include <atomic>

#include "core/log.h"

namespace orvex {

namespace {

sigset_t deferred_signals() {
    sigset_t deferred;
    sigemptyset(&deferred);
    sigaddset(&deferred, SIGINT);
    sigaddset(&deferred, SIGTERM);
    sigaddset(&deferred, SIGHUP);
    return deferred;
}

std::atomic<bool> g_signal_thread{false};

}  // namespace

void DeferredInterrupts::leave_to_signal_thread(bool on) {
    g_signal_thread = on;
}

DeferredInterrupts::DeferredInterrupts() {
    const sigset_t deferred = deferred_signals();
    pthread_sigmask(SIG_BLOCK, &deferred, &previous_);
}

int DeferredInterrupts::take_pending() {
    if (g_signal_thread) return 0;
    const sigset_t deferred = deferred_signals();
    const timespec no_wait{0, 0};
    int first = 0;
    for (int taken; (taken = sigtimedwait(&deferred, nullptr, &no_wait)) > 0;) {
        if (first == 0) first = taken;
    }
    return first;
}

DeferredInterrupts::~DeferredInterrupts() {
    // An interrupt delivered below ends the process at once: what was printed must be out first.
    log::flush();
    // A signal that arrived meanwhile is delivered here (for the command line: its report and
    // exit); an enclosing guard keeps it waiting until that one ends.
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace orvex
