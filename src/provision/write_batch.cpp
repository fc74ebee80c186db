#include "provision/write_batch.h"

#include <algorithm>

namespace orvex::provision {
namespace {

// How strongly a change wants the disk: the transaction does what its most demanding change asks.
int rank(Database::Sync sync) {
    switch (sync) {
        case Database::Sync::by_next_commit:
            return 0;
        case Database::Sync::after_commit:
            return 1;
        case Database::Sync::on_commit:
            return 2;
    }
    return 2;
}

void fail(const std::vector<Database::PendingChange*>& changes, const std::exception_ptr& error) {
    for (auto* change : changes) change->error = error;
}

}  // namespace

void Database::write(Sync sync, const std::function<void(Database& db)>& change) {
    PendingChange mine{
        .sync = sync,
        .change = &change,
        .deadline = PendingChange::Clock::now() + std::chrono::milliseconds(wait_milliseconds())};
    Writers& writers = *writers_;
    std::unique_lock lock(writers.mutex);
    writers.waiting.push_back(&mine);
    while (!mine.done) {
        if (mine.taken || writers.leading) {
            writers.changed.wait(lock);
        } else {
            lead(mine, lock);
        }
    }
    if (mine.error) std::rethrow_exception(mine.error);
}

// This connection writes the next transaction: it waits for the turn, then takes every change
// waiting by then, its own too; changes that come meanwhile wait for it. Should its wait end
// first, only the changes whose own wait is over fail, and the others wait on.
void Database::lead(PendingChange& mine, std::unique_lock<std::mutex>& lock) {
    Writers& writers = *writers_;
    writers.leading = true;
    lock.unlock();
    std::unique_lock turn(writers.turn, std::defer_lock);
    const bool has_turn = turn.try_lock_until(mine.deadline);
    lock.lock();
    writers.leading = false;
    std::vector<PendingChange*> changes;
    if (has_turn) {
        changes.swap(writers.waiting);
    } else {
        const auto now = PendingChange::Clock::now();
        auto over = [now](const PendingChange* pending) { return pending->deadline <= now; };
        std::copy_if(writers.waiting.begin(), writers.waiting.end(), std::back_inserter(changes),
                     over);
        std::erase_if(writers.waiting, over);
    }
    for (auto* pending : changes) pending->taken = true;
    writers.changed.notify_all();
    lock.unlock();
    std::vector<PendingChange*> not_run;
    try {
        if (has_turn) {
            not_run = write_transaction(changes, mine, turn);
        } else {
            fail(changes, std::make_exception_ptr(StoreError(
                              "The record store " + location() +
                              " is locked: another write of this program did not end within " +
                              std::to_string(wait_milliseconds()) + " ms")));
        }
    } catch (...) {
        fail(changes, std::current_exception());
        not_run.clear();
    }
    lock.lock();
    for (auto* pending : changes) {
        if (std::find(not_run.begin(), not_run.end(), pending) != not_run.end()) {
            pending->taken = false;
            writers.waiting.push_back(pending);
        } else {
            pending->done = true;
        }
    }
    writers.changed.notify_all();
}

// Writes one transaction of `changes` while holding the turn, which it gives up once committed:
// the next transaction starts on another connection while this one's commit reaches the disk.
// A transaction this connection cannot begin (a connection lost, say) fails its own change alone:
// the others, not run yet, are handed back to wait for another connection (unless their own wait
// is over).
std::vector<Database::PendingChange*> Database::write_transaction(
    const std::vector<PendingChange*>& changes, PendingChange& mine,
    std::unique_lock<std::timed_mutex>& turn) {
    const PendingChange* strictest = *std::max_element(
        changes.begin(), changes.end(), [](const PendingChange* a, const PendingChange* b) {
            return rank(a->sync) < rank(b->sync);
        });
    const Sync sync =
        strictest->sync == Sync::by_next_commit ? Sync::by_next_commit : Sync::after_commit;
    try {
        begin_write(sync);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        try {
            rollback();
        } catch (const StoreError&) {
        }
        std::vector<PendingChange*> others;
        const auto now = PendingChange::Clock::now();
        for (PendingChange* pending : changes) {
            if (pending != &mine && pending->deadline > now) {
                others.push_back(pending);
            } else {
                pending->error = error;
            }
        }
        return others;
    }
    try {
        for (PendingChange* pending : changes) {
            run("SAVEPOINT orvex_change");
            try {
                (*pending->change)(*this);
            } catch (...) {
                pending->error = std::current_exception();
                // Should the failure have ended the whole transaction (SQLite does so on a full
                // disk or an I/O error), this fails, and with it every change.
                run("ROLLBACK TO orvex_change");
            }
            run("RELEASE orvex_change");
        }
        commit();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        try {
            rollback();
        } catch (const StoreError&) {
            // The error that ended the transaction is the one reported.
        }
        fail(changes, error);
        return {};
    }
    turn.unlock();
    try {
        sync_committed();
    } catch (...) {
        // The changes that asked for the disk fail; the others were committed as they asked.
        const std::exception_ptr error = std::current_exception();
        for (PendingChange* pending : changes) {
            if (pending->sync != Sync::by_next_commit) pending->error = error;
        }
    }
    return {};
}

}  // namespace orvex::provision
