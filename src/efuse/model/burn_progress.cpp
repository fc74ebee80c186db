/*
 * Swaps a per-thread observer in and out through Scope objects, which must end in reverse order of
 * their creation.
 */
#include "efuse/model/burn_progress.h"

namespace orvex::burn_progress {
namespace {

thread_local Observer t_observer;

}  // namespace

Scope::Scope(Observer observer) : previous_(std::move(t_observer)) {
    t_observer = std::move(observer);
}

Scope::~Scope() {
    t_observer = std::move(previous_);
}

void report(const Step& step) {
    if (t_observer) t_observer(step);
}

}  // namespace orvex::burn_progress
