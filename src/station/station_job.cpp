#include "station/station_job.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/model/burn_progress.h"
#include "link/serial/serial_port.h"
#include "provision/provision_observer.h"
#include "station/event_stream.h"
#include "station/job_signals.h"
#include "station/live_view.h"
#include "station/run_output.h"

namespace orvex::station {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::ordered_json;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The worse of two exit codes: partly burned, then refused or failed, then declined.
int worse(int a, int b) {
    auto rank = [](int code) { return code == 3 ? 3 : code == 2 ? 2 : code == 1 ? 1 : 0; };
    return rank(b) > rank(a) ? b : a;
}

// Why a port cannot be used, or "" when it may: it must exist.
std::string missing_port(const std::string& port) {
    struct stat info {};
    if (::stat(port.c_str(), &info) != 0) {
        if (errno == ENOENT) return "the port " + port + " does not exist";
        return "the port " + port + " cannot be used: " + std::strerror(errno);
    }
    return "";
}

// Why a port cannot be used at the job's start, or "": it must exist and open as a serial port no
// other program holds. It is closed again at once; each board's run opens it at its own rate.
std::string unusable_port(const std::string& port) {
    constexpr int kAnyBaud = 115200;
    if (std::string problem = missing_port(port); !problem.empty()) return problem;
    try {
        SerialPort opened(port, kAnyBaud);
    } catch (const FatalError& error) {
        return error.what();
    }
    return "";
}

// How a board's identity stands in the job when a port sees it.
struct Binding {
    enum class Kind { bound, on_another_port, provisioned } kind = Kind::bound;
    std::string port;  // the port that holds it, or where it was provisioned
};

struct Job {
    Job(const RunBoard& run, const JobOptions& job_options, LiveView& live_view,
        EventStream& stream)
        : run_board(run), options(job_options), view(live_view), events(stream) {}

    const RunBoard& run_board;
    const JobOptions& options;
    LiveView& view;
    EventStream& events;
    std::atomic<bool> stop{false};
    std::atomic<int> boards_taken{0};
    std::mutex mutex;  // guards the members below
    JobTotals totals;
    int exit_code = 0;
    Clock::time_point started = Clock::now();
    std::string failures;  // each failed board's own output, shown when the job ends
    // Two boards that answer with the same identity would get the same values from the store:
    // an identity is bound to one port while its board is provisioned (in a one-shot job, for the
    // whole job, every board being on its port at once). In continuous mode a board provisioned
    // in this job is not provisioned again, on any port.
    std::map<std::string, std::string> boards_bound;        // board -> port
    std::map<std::string, std::string> boards_provisioned;  // board -> port

    Binding bind(const std::string& board, const std::string& port) {
        std::lock_guard lock(mutex);
        if (const auto done = boards_provisioned.find(board); done != boards_provisioned.end())
            return {Binding::Kind::provisioned, done->second};
        const auto [bound, added] = boards_bound.try_emplace(board, port);
        if (!added) return {Binding::Kind::on_another_port, bound->second};
        return {Binding::Kind::bound, port};
    }

    // The board's run on `port` ended.
    void unbind(const std::string& board, const std::string& port, bool provisioned) {
        if (!options.continuous) return;
        std::lock_guard lock(mutex);
        boards_bound.erase(board);
        if (provisioned) boards_provisioned.emplace(board, port);
    }

    bool limit_reached() const {
        return options.max_boards > 0 && boards_taken.load() >= options.max_boards;
    }

    // Whether a new board may be provisioned; counts it when it may.
    bool take_board() {
        if (stop) return false;
        if (options.max_boards <= 0) return true;
        return boards_taken.fetch_add(1) < options.max_boards;
    }

    // Waits `seconds` or until the job stops; false when it stopped.
    bool pause(double seconds) const {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < until) {
            if (stop || limit_reached()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return !stop && !limit_reached();
    }

    void count(bool done, int code) {
        std::lock_guard lock(mutex);
        (done ? totals.done : totals.failed) += 1;
        exit_code = worse(exit_code, code);
        totals.elapsed_seconds = seconds_since(started);
        view.update_totals(totals);
    }
};

// One port's worker: its boards one after the other, each bound to the identity it showed.
class PortWorker : public provision::ProvisionObserver {
  public:
    PortWorker(Job& job, std::size_t index, std::string port)
        : job_(job), index_(index), port_(std::move(port)) {
        status_.port = port_;
    }

    void run() {
        // Only the first open decides: a port swapped between boards may be missing for a moment.
        if (const std::string problem = unusable_port(port_); !problem.empty()) {
            fail(problem, 2, "");
            return;
        }
        while (!job_.stop && !job_.limit_reached()) {
            const Outcome outcome = one_board();
            if (!job_.options.continuous) break;
            // The next board: poll by reconnecting, at a modest rate.
            if (outcome != Outcome::provisioned && !job_.pause(kPollSeconds)) break;
        }
    }

    bool board_seen(const std::string& board,
                    const std::vector<provision::NamedValue>& identity) override {
        if (board == last_board_) return false;  // the board just done: not swapped yet
        const Binding binding = job_.bind(board, port_);
        if (binding.kind == Binding::Kind::provisioned) {
            // The same board moved to this port: it has its values already.
            wait_for_board("the board " + board + " was provisioned on " + binding.port);
            return false;
        }
        if (!job_.take_board()) {  // the job is stopped or has its boards
            if (binding.kind == Binding::Kind::bound) job_.unbind(board, port_, false);
            return false;
        }
        board_ = board;
        identity_ = ordered_json::object();
        for (const auto& field : identity) identity_[field.name] = field.value;
        status_.identity = board;
        status_.phase = PortPhase::identifying;
        status_.detail.clear();
        show();
        job_.events.emit("board_seen", port_, board_json());
        if (binding.kind == Binding::Kind::on_another_port) {
            throw FatalError("The board " + board + " is already being provisioned on port " +
                             binding.port +
                             ": two boards answer with the same identity. Nothing was burned on "
                             "it.");
        }
        bound_ = true;
        return true;
    }

    void values_allocated(const std::vector<provision::AllocatedValue>& values) override {
        ordered_json list = ordered_json::array();
        for (const auto& value : values) {
            list.push_back({{"pool", value.pool}, {"value", value.value}});
            if (value.value.find(':') != std::string::npos) status_.mac = value.value;
        }
        job_.events.emit("values_allocated", port_, board_json(), {{"values", list}});
    }

    void burn_starting() override {
        status_.phase = PortPhase::burning;
        show();
        job_.events.emit("burn_started", port_, board_json());
    }

    void ended(const std::string& result, const std::string& error) override {
        result_ = result;
        error_ = error;
    }

  private:
    enum class Outcome { provisioned, no_board };
    static constexpr double kPollSeconds = 1.0;

    Outcome one_board() {
        if (const std::string problem = missing_port(port_); !problem.empty()) {
            if (job_.options.continuous) {
                wait_for_board(problem);
            } else {
                fail(problem, 2, "");
            }
            return Outcome::no_board;
        }
        board_.clear();
        identity_ = nullptr;
        result_.clear();
        error_.clear();
        started_ = Clock::now();
        if (job_.options.continuous && !last_board_.empty()) {
            status_.phase = PortPhase::waiting;
        } else {
            status_ = PortStatus{.port = port_, .phase = PortPhase::identifying};
        }
        show();
        std::ostringstream out, err;
        int code = 0;
        try {
            log::ThreadOutput own_lines(out, err);
            provision::ObserverScope observed(*this);
            burn_progress::Scope progress(
                [this](const burn_progress::Step& step) { block_handed(step); });
            code = job_.run_board(port_);
        } catch (const provision::BoardSkipped&) {
            return Outcome::no_board;
        }
        if (bound_) {
            job_.unbind(board_, port_, code == 0);
            bound_ = false;
        }
        if (code == 0) {
            last_board_ = board_;
            job_.events.emit("verified", port_, board_json(), {{"result", result_}});
            status_.phase = PortPhase::done;
            status_.detail = result_;
            show();
            job_.events.emit("done", port_, board_json(), {{"result", result_}});
            job_.count(true, 0);
            return Outcome::provisioned;
        }
        const std::string why = failure_of(err.str());
        if (board_.empty() && job_.options.continuous) {
            // No board answered on the port (one is being swapped in): not a failed board.
            wait_for_board(why);
            return Outcome::no_board;
        }
        {
            std::lock_guard lock(job_.mutex);
            job_.failures += "\n--- " + port_ + (board_.empty() ? "" : ", board " + board_) +
                             " ---\n" + out.str() + err.str();
        }
        fail(why, code, error_);
        if (!board_.empty()) last_board_ = board_;
        return Outcome::provisioned;
    }

    void wait_for_board(const std::string& why) {
        status_ = PortStatus{.port = port_, .phase = PortPhase::waiting, .detail = why};
        show();
    }

    // Told before each block is handed to the chip, and when the chip is read back.
    void block_handed(const burn_progress::Step& step) {
        if (step.reading_back) {
            status_.phase = PortPhase::verifying;
            status_.detail.clear();
            show();
            return;
        }
        status_.phase = PortPhase::burning;
        status_.detail =
            "block " + std::to_string(step.index) + " of " + std::to_string(step.count);
        show();
        job_.events.emit("block_burned", port_, board_json(),
                         {{"block", step.block}, {"index", step.index}, {"count", step.count}});
    }

    void fail(const std::string& why, int code, const std::string& recorded) {
        status_.phase = PortPhase::failed;
        status_.detail = why;
        show();
        ordered_json details{{"result", result_.empty() ? "failed" : result_},
                             {"exit_code", code},
                             {"error", recorded.empty() ? why : recorded}};
        job_.events.emit("failed", port_, board_json(), details);
        job_.count(false, code);
    }

    ordered_json board_json() const {
        if (board_.empty()) return nullptr;
        return {{"key", board_}, {"identity", identity_}};
    }

    void show() {
        status_.seconds = seconds_since(started_);
        job_.view.update(index_, status_);
    }

    Job& job_;
    std::size_t index_;
    std::string port_;
    PortStatus status_;
    Clock::time_point started_ = Clock::now();
    std::string board_, last_board_;
    ordered_json identity_;
    std::string result_, error_;
    bool bound_ = false;  // this port's run holds the board's identity in the job
};

}  // namespace

int run_job(const std::vector<std::string>& ports, const RunBoard& run_board,
            const JobOptions& options) {
    std::unique_ptr<EventStream> events = options.events.empty()
                                              ? std::make_unique<EventStream>()
                                              : EventStream::open(options.events);
    // With the events on standard output, the view goes to the error output.
    LiveView view = options.events == "-" ? LiveView::on_error_output(ports)
                                          : LiveView::on_standard_output(ports);
    Job job(run_board, options, view, *events);
    events->emit(
        "job_started", std::nullopt, nullptr,
        {{"ports", ports}, {"continuous", options.continuous}, {"max_boards", options.max_boards}});
    {
        JobSignals signals(job.stop);
        std::vector<std::unique_ptr<PortWorker>> workers;
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < ports.size(); ++i)
            workers.push_back(std::make_unique<PortWorker>(job, i, ports[i]));
        for (auto& worker : workers) {
            threads.emplace_back([&worker, &options] {
                worker->run();
                if (options.port_ended) options.port_ended();
            });
        }
        for (auto& thread : threads) thread.join();
    }
    events->emit("job_ended", std::nullopt, nullptr,
                 {{"done", job.totals.done},
                  {"failed", job.totals.failed},
                  {"interrupted", job.stop.load()},
                  {"exit_code", job.exit_code}});
    if (!job.failures.empty()) log::error("What the failed boards reported:" + job.failures);
    return job.exit_code;
}

}  // namespace orvex::station
