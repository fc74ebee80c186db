/*
 * Turns the job's stop signals into a flag that the port workers poll. The constructor blocks the
 * signals, opens one descriptor to read them and one to announce the end, then starts a thread
 * that waits on both. The destructor undoes this in reverse, and the thread has to be gone before
 * the descriptors close.
 */
#include "station/job_signals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/fatal_error.h"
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
    // Blocked before any thread starts, because a new thread inherits the mask; an unblocked
    // signal would take its usual action instead of waiting for signalfd.
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
    signals_ = ::signalfd(-1, &set, SFD_CLOEXEC);
    ended_ = ::eventfd(0, EFD_CLOEXEC);
    if (signals_ < 0 || ended_ < 0) {
        // Read before the closes below, which may change errno. The destructor does not run after
        // a throw here, so this branch cleans up by hand.
        const std::string reason = std::strerror(errno);
        if (signals_ >= 0) ::close(signals_);
        if (ended_ >= 0) ::close(ended_);
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
        throw FatalError("Cannot set up the job's interrupt handling: " + reason);
    }
    DeferredInterrupts::leave_to_signal_thread(true);
    taker_ = std::thread([this] {
        pollfd waits[2] = {{signals_, POLLIN, 0}, {ended_, POLLIN, 0}};
        for (;;) {
            if (::poll(waits, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // The end is tested before the signals, so the thread leaves even if both are ready.
            if (waits[1].revents != 0) return;
            signalfd_siginfo taken{};
            // exchange gives the old value: a second interrupt is read but logs nothing.
            if (::read(signals_, &taken, sizeof taken) == sizeof taken && !stop_.exchange(true)) {
                log::error(
                    "Interrupted: the boards being burned finish their burn and read-back; no new "
                    "board starts.");
            }
        }
    });
}

JobSignals::~JobSignals() {
    const std::uint64_t one = 1;
    // An eventfd refuses a write only when its count would overflow: this is its one write.
    [[maybe_unused]] const ssize_t written = ::write(ended_, &one, sizeof one);
    taker_.join();
    ::close(signals_);
    ::close(ended_);
    DeferredInterrupts::leave_to_signal_thread(false);
    // Changes the calling thread's mask alone, so the object must be destroyed on the thread that
    // made it.
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace orvex::station
