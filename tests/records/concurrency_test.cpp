#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <set>
#include <thread>

#include "provision/kept_connections.h"
#include "records/store_fixture.h"

// Processes that allocate from one pool at once, as the stations of a line do: no value goes to
// two boards, and the records they append form one chain.
namespace orvex::testing {
namespace {

using provision::PoolKind;
using provision::RecordStore;

constexpr int BOARDS_PER_PROCESS = 12;

// One station's boards: reserves values for each and records it, on a connection of its own.
void provision_boards(const std::string& location, int station) {
    RecordStore store = RecordStore::open(location);
    for (int board = 0; board < BOARDS_PER_PROCESS; ++board) {
        const std::string name = "p" + std::to_string(station) + "-b" + std::to_string(board);
        const auto values = store.reserve(name, {"macs", "serials"});
        auto record = attempt(name, "done");
        record.station = "station-" + std::to_string(station % 2);
        record.allocated = {{"macs", values[0].text()}, {"serials", values[1].text()}};
        store.append(record);
    }
}

// One station's run: waits for the start, then provisions its boards.
[[noreturn]] void station(const std::string& location, int process, int start_pipe) {
    char go = 0;
    if (read(start_pipe, &go, 1) != 1) _exit(3);
    try {
        provision_boards(location, process);
    } catch (const std::exception& error) {
        std::cerr << "process " << process << ": " << error.what() << "\n";
        _exit(1);
    }
    _exit(0);
}

using ConcurrencyTest = StoreTest;
ORVEX_ON_BOTH_STORES(ConcurrencyTest);

// Every board of the store has values of its own in both pools, and the chain holds.
void expect_one_value_per_board(RecordStore& store, std::size_t boards) {
    std::set<std::string> macs, serials;
    const auto records = store.records();
    ASSERT_EQ(records.size(), boards);
    for (const auto& stored : records) {
        macs.insert(stored.record.allocated[0].value);
        serials.insert(stored.record.allocated[1].value);
        // What the store holds for the board is what it was told.
        const auto held = store.allocations_of(stored.record.board);
        ASSERT_EQ(held.size(), 2u);
        EXPECT_EQ(held[0].text(), stored.record.allocated[0].value);
    }
    EXPECT_EQ(macs.size(), boards);
    EXPECT_EQ(serials.size(), boards);
    const auto pools = store.pool_status();
    EXPECT_EQ(pools[0].reserved, boards);
    EXPECT_EQ(pools[1].reserved, boards);
    const auto check = store.verify();
    EXPECT_FALSE(check.first_bad.has_value()) << check.reason;
    EXPECT_EQ(check.records, static_cast<std::int64_t>(boards));
}

void add_pools(RecordStore store) {
    store.add_pool("macs", PoolKind::mac, {0x020000000000, 0x0200000000ff});
    store.add_pool("serials", PoolKind::number, {1, 1000});
}

TEST_P(ConcurrencyTest, ProcessesAllocatingAtOnceNeverShareAValue) {
    for (const int processes : {2, 8}) {
        SCOPED_TRACE(std::to_string(processes) + " processes");
        location_ = new_location();
        add_pools(made_store());
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        std::vector<pid_t> children;
        for (int process = 0; process < processes; ++process) {
            const pid_t pid = fork();
            if (pid == 0) {
                close(start[1]);
                station(location_, process, start[0]);
            }
            children.push_back(pid);
        }
        close(start[0]);
        const std::string go(static_cast<std::size_t>(processes), 'g');
        ASSERT_EQ(write(start[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
        close(start[1]);
        for (const pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }

        RecordStore store = RecordStore::open(location_);
        expect_one_value_per_board(store, static_cast<std::size_t>(processes * BOARDS_PER_PROCESS));
    }
}

// The ports of one station process, each on a connection of its own: they take turns to write
// within the process and still never share a value.
TEST_P(ConcurrencyTest, ThreadsAllocatingAtOnceNeverShareAValue) {
    constexpr int THREADS = 8;
    add_pools(made_store());
    std::atomic<bool> go{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int station = 0; station < THREADS; ++station) {
        threads.emplace_back([&, station] {
            while (!go) std::this_thread::yield();
            try {
                provision_boards(location_, station);
            } catch (const std::exception& error) {
                ADD_FAILURE() << "thread " << station << ": " << error.what();
                ++failures;
            }
        });
    }
    go = true;
    for (auto& thread : threads) thread.join();
    ASSERT_EQ(failures, 0);
    RecordStore store = RecordStore::open(location_);
    expect_one_value_per_board(store, static_cast<std::size_t>(THREADS * BOARDS_PER_PROCESS));
}

// Changes that wait for the writer at the same moment are written in one transaction: one that
// fails is undone alone and its caller gets its own error; the others are written.
TEST_P(ConcurrencyTest, AFailingChangeAmongChangesWaitingTogetherFailsAlone) {
    add_pools(made_store());
    struct Port {
        std::string board;
        std::string result = "started";
        std::vector<std::string> pools = {"macs", "serials"};
        std::string error;
        provision::AttemptRecord record;
    };
    std::vector<Port> ports(6);
    for (std::size_t i = 0; i < ports.size(); ++i) ports[i].board = "board-" + std::to_string(i);
    ports[1].pools = {"macs", "no-such-pool"};
    ports[4].result = "no such result";
    std::vector<std::thread> threads;
    {
        // Another connection of this process holds the turn while the ports' changes queue.
        RecordStore holder = RecordStore::open(location_);
        provision::Transaction held(holder.database(), provision::Transaction::Kind::write);
        for (Port& port : ports) {
            threads.emplace_back([this, &port] {
                RecordStore store = RecordStore::open(location_);
                port.record = attempt(port.board, port.result);
                try {
                    store.reserve_and_append(
                        port.board, port.pools,
                        [&port](std::vector<provision::Allocation> values)
                            -> const provision::AttemptRecord& {
                            port.record.allocated.clear();
                            for (const auto& value : values)
                                port.record.allocated.push_back({value.pool, value.text()});
                            return port.record;
                        });
                } catch (const provision::StoreError& error) {
                    port.error = error.what();
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }  // rolled back: the turn is free
    for (auto& thread : threads) thread.join();

    EXPECT_NE(ports[1].error.find("Unknown pool 'no-such-pool'"), std::string::npos)
        << ports[1].error;
    EXPECT_NE(ports[4].error.find("cannot have the result"), std::string::npos) << ports[4].error;
    RecordStore store = RecordStore::open(location_);
    std::set<std::string> macs;
    for (const Port& port : ports) {
        const bool fails = &port == &ports[1] || &port == &ports[4];
        EXPECT_EQ(port.error.empty(), !fails) << port.board << ": " << port.error;
        EXPECT_EQ(store.records({.board = port.board}).size(), fails ? 0u : 1u) << port.board;
        EXPECT_EQ(store.allocations_of(port.board).size(), fails ? 0u : 2u) << port.board;
        if (!fails) macs.insert(port.record.allocated.at(0).value);
    }
    EXPECT_EQ(macs.size(), 4u);
    EXPECT_EQ(store.pool_status()[0].reserved, 4u);
    const auto check = store.verify();
    EXPECT_FALSE(check.first_bad.has_value()) << check.reason;
}

// A change waits for the writer at most its own connection's wait, whoever leads: one that came
// later than a leader whose wait ran out waits on, and is written.
TEST_P(ConcurrencyTest, EachChangeWaitsItsOwnTimeForTheWriter) {
    add_pools(made_store());
    std::string impatient_error, patient_error;
    std::thread impatient, patient;
    {
        RecordStore holder = RecordStore::open(location_);
        provision::Transaction held(holder.database(), provision::Transaction::Kind::write);
        impatient = std::thread([&] {
            RecordStore store = RecordStore::open(location_, {.wait_milliseconds = 300});
            try {
                store.reserve("board-1", {"macs"});
            } catch (const provision::StoreError& error) {
                impatient_error = error.what();
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        patient = std::thread([&] {
            RecordStore store = RecordStore::open(location_);
            try {
                store.reserve("board-2", {"macs"});
            } catch (const provision::StoreError& error) {
                patient_error = error.what();
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }  // rolled back: the turn is free
    impatient.join();
    patient.join();
    EXPECT_NE(impatient_error.find("is locked"), std::string::npos) << impatient_error;
    EXPECT_EQ(patient_error, "");
    RecordStore store = RecordStore::open(location_);
    EXPECT_EQ(store.allocations_of("board-1").size(), 0u);
    EXPECT_EQ(store.allocations_of("board-2").size(), 1u);
}

// The backend process of a PostgreSQL connection, and another connection that ends it.
std::string backend_of(RecordStore& store) {
    return store.database().run("SELECT pg_backend_pid()").at(0).text(0);
}

// A connection that cannot begin the transaction (its server session ended) fails its own change
// alone: the changes waiting with it are written by another connection.
TEST_P(ConcurrencyTest, AConnectionThatCannotWriteFailsOnlyItsOwnChange) {
    if (GetParam() != Backend::postgresql) GTEST_SKIP() << "a session ended by the server";
    add_pools(made_store());
    std::string lost_error;
    std::vector<std::string> errors(3, "unset");
    std::vector<std::thread> threads;
    RecordStore lost = RecordStore::open(location_);
    {
        RecordStore holder = RecordStore::open(location_);
        holder.database().run("SELECT pg_terminate_backend(" + backend_of(lost) + ")");
        provision::Transaction held(holder.database(), provision::Transaction::Kind::write);
        threads.emplace_back([&] {
            try {
                lost.reserve("board-lost", {"macs"});
            } catch (const provision::StoreError& error) {
                lost_error = error.what();
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // it leads the next write
        for (std::size_t i = 0; i < errors.size(); ++i) {
            threads.emplace_back([this, &errors, i] {
                RecordStore store = RecordStore::open(location_);
                try {
                    store.reserve("board-" + std::to_string(i), {"macs", "serials"});
                    errors[i] = "";
                } catch (const provision::StoreError& error) {
                    errors[i] = error.what();
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    for (auto& thread : threads) thread.join();
    EXPECT_NE(lost_error, "");
    for (const std::string& error : errors) EXPECT_EQ(error, "");
    RecordStore store = RecordStore::open(location_);
    EXPECT_EQ(store.pool_status()[0].reserved, errors.size());
}

// A station opens connections ahead for its ports, never more than one a port, those the ports
// opened themselves counted.
TEST_P(ConcurrencyTest, ConnectionsOpenedAheadAreNoMoreThanThePorts) {
    if (GetParam() != Backend::postgresql) GTEST_SKIP() << "counts the server's sessions";
    add_pools(made_store());
    provision::KeptConnections kept(location_);
    RecordStore first = RecordStore::open(location_);
    RecordStore second = RecordStore::open(location_);
    auto sessions = [&first] {
        return first.database()
            .run("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()")
            .at(0)
            .integer(0);
    };
    ASSERT_EQ(sessions(), 2);
    kept.open_ahead(5);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sessions() < 5 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(sessions(), 5);
}

}  // namespace
}  // namespace orvex::testing
