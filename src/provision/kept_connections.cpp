/*
 * Lends open store connections to runs and takes them back when they are done. A connection moves
 * between a pool's free list and a shared_ptr whose deleter returns it, with lent counting the
 * ones out; a global list lets kept_connection find the pool by location. One mutex guards that
 * list and another each pool, and the code holds one at a time. Connections are opened and closed
 * outside the pool's lock, so a slow store does not stop other runs from taking or returning one.
 */
#include "provision/kept_connections.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "provision/record_store.h"

namespace orvex::provision {

struct KeptConnections::Pool {
    std::string location;
    std::mutex mutex;  // guards the members below
    std::vector<std::unique_ptr<Database>> free;
    std::size_t lent = 0;  // connections runs hold now
    bool open = true;
};

namespace {

using Pool = KeptConnections::Pool;

std::mutex g_pools_mutex;
std::vector<std::shared_ptr<Pool>>& pools() {
    // Allocated and never freed, so the list still exists while static objects are destroyed at
    // exit.
    static auto& kept = *new std::vector<std::shared_ptr<Pool>>;
    return kept;
}

// Only connections opened as a plain run opens the store are kept.
bool kept_options(const OpenOptions& options) {
    return !options.create && options.wait_milliseconds == OpenOptions{}.wait_milliseconds;
}

std::shared_ptr<Database> lend(const std::shared_ptr<Pool>& pool, std::unique_ptr<Database> db) {
    // A weak pointer, so a connection still out when its KeptConnections is destroyed does not
    // keep the pool alive; the deleter then just closes it.
    const std::weak_ptr<Pool> owner = pool;
    return {db.release(), [owner](Database* lent) {
                std::unique_ptr<Database> back(lent);  // closed unless kept below
                const std::shared_ptr<Pool> kept = owner.lock();
                if (!kept) return;
                const bool idle = back->idle();
                std::lock_guard lock(kept->mutex);
                --kept->lent;
                if (idle && kept->open) kept->free.push_back(std::move(back));
            }};
}

}  // namespace

KeptConnections::KeptConnections(const std::string& location) : pool_(std::make_shared<Pool>()) {
    pool_->location = location;
    std::lock_guard lock(g_pools_mutex);
    pools().push_back(pool_);
}

KeptConnections::~KeptConnections() {
    // The flag ends the loop in open_ahead after any open in progress, and the join must come
    // before the members that thread uses go away.
    closing_ = true;
    if (opening_.joinable()) opening_.join();
    {
        std::lock_guard lock(g_pools_mutex);
        auto& all = pools();
        all.erase(std::remove(all.begin(), all.end(), pool_), all.end());
    }
    // Declared before the lock and so destroyed after it: the connections close with the mutex
    // free.
    std::vector<std::unique_ptr<Database>> closing;
    std::lock_guard lock(pool_->mutex);
    pool_->open = false;
    closing.swap(pool_->free);
}

void KeptConnections::open_ahead(std::size_t count) {
    if (opening_.joinable()) return;
    opening_ = std::thread([this, count] {
        try {
            while (!closing_) {
                {
                    // Never more than one for each port: a port that opened its own counts.
                    std::lock_guard lock(pool_->mutex);
                    // Free and lent connections both count: with count 4, one free and two lent,
                    // one more is opened.
                    if (!pool_->open || pool_->free.size() + pool_->lent >= count) return;
                }
                std::unique_ptr<Database> ready = RecordStore::open_ready(pool_->location);
                std::lock_guard lock(pool_->mutex);
                if (pool_->open) pool_->free.push_back(std::move(ready));
            }
        } catch (const FatalError&) {
        }
    });
}

void KeptConnections::close_one() {
    std::unique_ptr<Database> closing;
    std::lock_guard lock(pool_->mutex);
    if (pool_->free.empty()) return;
    closing = std::move(pool_->free.back());
    pool_->free.pop_back();
}

std::shared_ptr<Database> kept_connection(const std::string& location, const OpenOptions& options) {
    if (!kept_options(options)) return nullptr;
    std::shared_ptr<Pool> pool;
    {
        std::lock_guard lock(g_pools_mutex);
        for (const auto& kept : pools()) {
            if (kept->location == location) pool = kept;
        }
    }
    if (!pool) return nullptr;
    std::unique_ptr<Database> db;
    {
        std::lock_guard lock(pool->mutex);
        // Counted before the open below, which runs without the lock, so open_ahead already sees
        // this connection; a failed open takes the count back.
        ++pool->lent;
        if (!pool->free.empty()) {
            db = std::move(pool->free.back());
            pool->free.pop_back();
        }
    }
    if (!db) {
        try {
            db = open_database(location, options);
        } catch (...) {
            std::lock_guard lock(pool->mutex);
            --pool->lent;
            throw;
        }
    }
    return lend(pool, std::move(db));
}

}  // namespace orvex::provision
