#pragma once

#include <atomic>
#include <csignal>
#include <thread>

namespace orvex::station {

// While it lives, an interrupt, a termination request or a hang-up stops the job instead of the
// process: the signals are blocked in this thread and in every thread started after it, and one
// thread of its own takes them and sets `stop`. A board in the middle of its burn finishes its
// burn and read-back; no new board starts.
class JobSignals {
  public:
    explicit JobSignals(std::atomic<bool>& stop);
    ~JobSignals();
    JobSignals(const JobSignals&) = delete;
    JobSignals& operator=(const JobSignals&) = delete;

  private:
    std::atomic<bool>& stop_;
    std::atomic<bool> ended_{false};
    sigset_t previous_{};
    std::thread taker_;
};

}  // namespace orvex::station
