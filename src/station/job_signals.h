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
    sigset_t previous_{};
    int signals_ = -1;  // the blocked signals, read as they come
    int ended_ = -1;    // written once when the job ends: the taker leaves at once
    std::thread taker_;
};

}  // namespace orvex::station
