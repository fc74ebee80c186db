#include "efuse/deferred_interrupts.h"

#include <pthread.h>

#include "core/log.h"

namespace orvex {

DeferredInterrupts::DeferredInterrupts() {
    sigset_t deferred;
    sigemptyset(&deferred);
    sigaddset(&deferred, SIGINT);
    sigaddset(&deferred, SIGTERM);
    sigaddset(&deferred, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &deferred, &previous_);
}

DeferredInterrupts::~DeferredInterrupts() {
    // An interrupt delivered below ends the process at once: what was printed must be out first.
    log::flush();
    // A signal that arrived meanwhile is delivered here (for the command line: its report and
    // exit); an enclosing guard keeps it waiting until that one ends.
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace orvex
