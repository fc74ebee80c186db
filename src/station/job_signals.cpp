#include "station/job_signals.h"

#include <pthread.h>

#include "core/log.h"
#include "efuse/deferred_interrupts.h"

namespace orvex::station {
namespace {

sigset_t job_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

JobSignals::JobSignals(std::atomic<bool>& stop) : stop_(stop) {
    const sigset_t set = job_signals();
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
    DeferredInterrupts::leave_to_signal_thread(true);
    taker_ = std::thread([this] {
        const sigset_t set = job_signals();
        // A short wait, so the thread sees the job end without a signal of its own.
        const timespec wait{0, 100'000'000};
        while (!ended_) {
            const int taken = sigtimedwait(&set, nullptr, &wait);
            if (taken > 0 && !stop_.exchange(true)) {
                log::error(
                    "Interrupted: the boards being burned finish their burn and read-back; no new "
                    "board starts.");
            }
        }
    });
}

JobSignals::~JobSignals() {
    ended_ = true;
    taker_.join();
    DeferredInterrupts::leave_to_signal_thread(false);
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace orvex::station
