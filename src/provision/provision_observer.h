#pragma once

#include <string>
#include <vector>

#include "provision/attempt_record.h"

// Who follows a provisioning run from outside, such as a station driving many ports: told when the
// board is known, its values taken, its burn begun and the run ended. A run on a thread without an
// observer tells nobody.
namespace orvex::provision {

class ProvisionObserver {
  public:
    virtual ~ProvisionObserver() = default;
    // The board is identified. Returning false skips it before anything is recorded or written
    // (a station waiting for the next board sees the same one again): provision then throws
    // BoardSkipped. A FatalError it throws refuses the board: recorded, nothing burned.
    virtual bool board_seen(const std::string& board, const std::vector<NamedValue>& identity) = 0;
    virtual void values_allocated(const std::vector<AllocatedValue>& values) = 0;
    // The attempt's first record is written; the manifest is applied now.
    virtual void burn_starting() = 0;
    // How the attempt was recorded: done, unchanged, declined, refused, partly burned.
    virtual void ended(const std::string& result, const std::string& error) = 0;
};

struct BoardSkipped {
    std::string board;
};

// While it lives, provision runs of this thread report to `observer`.
class ObserverScope {
  public:
    explicit ObserverScope(ProvisionObserver& observer);
    ~ObserverScope();
    ObserverScope(const ObserverScope&) = delete;
    ObserverScope& operator=(const ObserverScope&) = delete;

  private:
    ProvisionObserver* previous_;
};

// This thread's observer, or nullptr.
ProvisionObserver* current_observer();

}  // namespace orvex::provision
