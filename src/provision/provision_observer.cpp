/*
 * Keeps one observer pointer per thread; nested scopes must end in reverse order, each putting
 * back the pointer it replaced.
 */
#include "provision/provision_observer.h"

namespace orvex::provision {
namespace {
thread_local ProvisionObserver* t_observer = nullptr;
}

ObserverScope::ObserverScope(ProvisionObserver& observer) : previous_(t_observer) {
    t_observer = &observer;
}

ObserverScope::~ObserverScope() {
    t_observer = previous_;
}

ProvisionObserver* current_observer() {
    return t_observer;
}

}  // namespace orvex::provision
