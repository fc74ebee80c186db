/*
 * Talks to a chip's loader over a serial port. connect() opens the port, syncs and stores the
 * chip's identity; until then client(), through which requests go, refuses them. Over version 2,
 * writes, updates and waits collect in queue_ until flush() sends them ahead of the reads asked
 * for, through run_script(). Values read land in read_ahead_, where read_reg() looks first; a
 * write or update through this link empties it, so a value found there is newer than those writes.
 * close_port() sends what is still queued before it drops the connection, while destroying the
 * link does not.
 */
#include "link/serial_link.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <utility>

#include "core/fatal_error.h"
#include "core/log.h"
#include "link/serial/reset.h"
#include "link/serial/serial_port.h"

namespace orvex {
namespace {

using protocol::Command;

// Resets before giving up, and sync attempts after each reset.
constexpr int CONNECT_ROUNDS = 3;
constexpr int SYNCS_PER_ROUND = 5;

// Runs of a batched read are at most this long (the count field is 16 bits).
constexpr std::uint32_t MAX_RUN_WORDS = 0xFFFF;

std::string revision_text(const protocol::ChipIdentity& id) {
    return "v" + std::to_string(id.major) + "." + std::to_string(id.minor);
}

// Process-wide; a station's ports each set it (to the same value) as their runs begin.
std::atomic<std::chrono::milliseconds>& answer_deadline_setting() {
    static std::atomic<std::chrono::milliseconds> deadline{
        protocol::ClientTimings{}.answer_deadline};
    return deadline;
}

protocol::ClientTimings link_timings() {
    protocol::ClientTimings timings;
    // Read when a Connection is built, so a deadline changed later does not reach a connection
    // that is already open.
    timings.answer_deadline = answer_deadline_setting().load();
    return timings;
}

}  // namespace

void SerialLink::set_answer_deadline(std::chrono::milliseconds deadline) {
    answer_deadline_setting().store(deadline);
}

std::chrono::milliseconds SerialLink::answer_deadline() {
    return answer_deadline_setting().load();
}

// Members are constructed in declaration order, and client is built from port, so port has to stay
// declared first.
struct SerialLink::Connection {
    Connection(const std::string& path, int baud)
        : port(path, baud), client(port, path, baud, link_timings()) {}
    SerialPort port;
    protocol::ProtocolClient client;
};

SerialLink::SerialLink(std::string chip_name, std::string port, int baud)
    : chip_name_(std::move(chip_name)), port_(std::move(port)), baud_(baud) {}

SerialLink::SerialLink(std::string chip_name) : chip_name_(std::move(chip_name)) {}

// Defined here because destroying connection_ needs the complete Connection, which the header only
// declares.
SerialLink::~SerialLink() = default;

// The name the chip reported wins over the one given to the constructor, which may be empty.
std::string SerialLink::CHIP_NAME() const {
    return identity_ ? identity_->chip_name : chip_name_;
}

// Throws until connect() has succeeded, naming the operation that was tried. close_port() leaves
// identity_ set, so what it holds can still be read after the port is closed.
const protocol::ChipIdentity& SerialLink::identity(const char* operation) const {
    if (!identity_) {
        throw FatalError(std::string(operation) + ": the link to " +
                         (chip_name_.empty() ? std::string("the chip") : chip_name_) +
                         " is not connected");
    }
    return *identity_;
}

// Checks the identity first, then the connection, so a link never connected and a link since
// closed give different errors. connect() cannot use this, as it sends requests while identity_ is
// still empty; it goes to connection_ directly.
protocol::ProtocolClient& SerialLink::client(const char* operation) {
    identity(operation);
    if (!connection_) {
        throw FatalError(std::string(operation) + ": the port " + port_name() + " is closed");
    }
    return connection_->client;
}

bool SerialLink::sync() {
    return connection_->client.sync(SYNCS_PER_ROUND);
}

void SerialLink::connect(const std::string& mode) {
    if (!port_) {
        throw FatalError("Cannot connect to " + chip_name_ + ": no serial port was given");
    }
    // Values, queued steps and rounds from an earlier session must not leak into this one. With
    // answers_in_step_ false, the first script goes in full.
    identity_.reset();
    read_ahead_.clear();
    answers_in_step_ = false;
    queue_.clear();
    rounds_sent_.clear();
    rounds_ahead_ = 0;
    // A connection that is still open is used again rather than reopened.
    if (!connection_) {
        connection_ = std::make_unique<Connection>(*port_, baud_);
    }
    // Progress of connecting, like the run banners: a script under --quiet does not want it.
    log::status("Connecting to " + *port_ + " at " + std::to_string(baud_) + " baud...");
    try {
        // A mode that does not sync counts as synced from the start, so the loop is skipped and
        // the chip is not reset here either.
        bool synced = !mode_syncs(mode);
        for (int round = 0; round < CONNECT_ROUNDS && !synced; ++round) {
            reset_chip(connection_->port, mode);
            synced = sync();
        }
        if (!synced) {
            throw protocol::ChipNotAnswering(
                "Failed to connect to the chip on " + *port_ + ": no answer to sync after " +
                std::to_string(CONNECT_ROUNDS * SYNCS_PER_ROUND) +
                " attempts (is the chip in download mode, and the baud rate right?)");
        }
        const auto answer =
            protocol::decode_identity(connection_->client.transact(Command::identify, {}));
        if (!answer) {
            throw FatalError("The chip on " + *port_ + " sent an identity orvex cannot read");
        }
        // An empty chip_name_ accepts whichever chip answered, which detect_chip() relies on.
        if (!chip_name_.empty() && answer->chip_name != chip_name_) {
            throw FatalError("This chip is " + answer->chip_name + ", not " + chip_name_ +
                             ". Wrong --chip argument?");
        }
        // Set only after every check has passed, so a failed connect leaves the link without an
        // identity.
        identity_ = *answer;
    } catch (...) {
        // queue_ was emptied above, so closing here sends nothing to the chip.
        close_port();
        throw;
    }
    std::string line =
        "Connected to " + identity_->chip_name + " (revision " + revision_text(*identity_) + ")";
    if (secure_download_mode()) line += " in secure download mode";
    if (identity_->stub_running) line += ", loader stub running";
    log::status(line);
}

std::uint32_t SerialLink::read_reg(std::uint32_t addr) {
    protocol::ProtocolClient& line = client("read_reg");
    if (const auto known = read_ahead_.find(addr); known != read_ahead_.end()) {
        return known->second;
    }
    // The flush sends the gathered writes before this read, so the value shows their effect. When
    // the loader offers no batched reads (max_batch_words is 0), the flush sends only the queue,
    // and the single request below fetches the value.
    if (batching()) {
        flush({{addr, 1}});
        if (const auto known = read_ahead_.find(addr); known != read_ahead_.end()) {
            return known->second;
        }
    }
    const auto value =
        protocol::decode_u32(line.transact(Command::read_reg, protocol::encode_u32(addr)));
    if (!value) throw FatalError("The chip answered READ_REG with a malformed value");
    return *value;
}

void SerialLink::write_reg(std::uint32_t addr, std::uint32_t value, std::uint32_t mask,
                           int delay_us, int delay_after_us) {
    protocol::ProtocolClient& line = client("write_reg");
    // A write may change other registers than the one it names, so every value read ahead is
    // dropped, not just that of addr.
    read_ahead_.clear();
    // Negative delays count as none; cast unchanged, -1 would become a pause of over an hour.
    const auto before = static_cast<std::uint32_t>(delay_us < 0 ? 0 : delay_us);
    const auto after = static_cast<std::uint32_t>(delay_after_us < 0 ? 0 : delay_after_us);
    if (batching()) {
        // The pauses are steps of their own around the write, which keeps the order that the
        // single request below carries in one message.
        queue_.pause(before);
        queue_.write(addr, value, mask);
        queue_.pause(after);
        return;
    }
    line.transact(Command::write_reg,
                  protocol::encode_write_reg({addr, value, mask, before, after}),
                  std::chrono::microseconds(before + after));
}

// Takes the mask before the value, the other way round from write_reg(). As there, read-ahead
// values are dropped at once, even when the update is only queued.
void SerialLink::update_reg(std::uint32_t addr, std::uint32_t mask, std::uint32_t value) {
    protocol::ProtocolClient& line = client("update_reg");
    read_ahead_.clear();
    if (batching()) {
        queue_.update(addr, mask, value);
        return;
    }
    line.transact(Command::update_reg, protocol::encode_update_reg({addr, mask, value}));
}

// Fills read_ahead_ so that later read_reg() calls need no request. Over version 2 this also sends
// the queue; over version 1 the registers are fetched in requests of at most max_batch_words
// words. With a batch of 4, six consecutive registers take two requests, of 4 words and 2.
void SerialLink::prefetch_regs(const std::vector<RegisterRange>& ranges) {
    protocol::ProtocolClient& line = client("prefetch_regs");
    if (batching()) {
        flush(ranges);
        return;
    }
    const std::uint32_t batch = identity_->max_batch_words;
    // Without batched reads nothing is fetched, and read_reg() asks for each register by itself.
    if (batch == 0) return;
    // The registers not yet known, in address order, as runs of consecutive addresses.
    std::map<std::uint32_t, bool> wanted;
    for (const RegisterRange& range : ranges) {
        for (std::uint32_t i = 0; i < range.words; ++i) {
            const std::uint32_t addr = range.addr + 4 * i;
            if (!read_ahead_.contains(addr)) wanted[addr] = true;
        }
    }
    std::vector<protocol::RegisterRun> runs;
    std::uint32_t in_request = 0;
    // Inside this method the name hides the member flush(): this one sends the collected runs and
    // empties them for the next request.
    auto flush = [&] {
        if (runs.empty()) return;
        const auto words = protocol::decode_words(
            line.transact(Command::read_regs, protocol::encode_read_regs(runs)));
        // Checked before the words are handed out, since the loop below indexes them by the
        // lengths of the runs.
        if (!words || words->size() != protocol::total_words(runs)) {
            throw FatalError("The chip answered READ_REGS with the wrong number of words");
        }
        std::size_t k = 0;
        for (const protocol::RegisterRun& run : runs) {
            for (std::uint32_t i = 0; i < run.words; ++i) {
                read_ahead_[run.addr + 4 * i] = (*words)[k++];
            }
        }
        runs.clear();
        in_request = 0;
    };
    for (const auto& [addr, unused] : wanted) {
        (void)unused;
        if (in_request == batch) flush();
        // A run grows only while the next address follows directly: a run at 0x100 of 3 words
        // takes in 0x10C, but 0x110 would start a new one. After a flush there is no run to
        // extend, so a new one starts even in the middle of a block.
        const bool extends = !runs.empty() && runs.back().addr + 4U * runs.back().words == addr &&
                             runs.back().words < MAX_RUN_WORDS;
        if (extends) {
            ++runs.back().words;
        } else {
            runs.push_back({addr, 1});
        }
        ++in_request;
    }
    flush();
}

// The word number travels as 16 bits, so anything outside 0 to 0xFFFF is refused instead of being
// cut down to another word.
std::uint32_t SerialLink::read_efuse(int n) {
    protocol::ProtocolClient& line = client("read_efuse");
    if (n < 0 || n > 0xFFFF) throw FatalError("read_efuse: no eFuse word " + std::to_string(n));
    // This request is not part of a script, so the gathered accesses have to go first to keep
    // their order.
    if (batching() && !queue_.empty()) flush();
    // Rounds carried out ahead ran before this read, so they can no longer stand for rounds that
    // come after it.
    rounds_sent_.clear();
    const auto value = protocol::decode_u32(
        line.transact(Command::read_efuse, protocol::encode_u16(static_cast<std::uint16_t>(n))));
    if (!value) throw FatalError("The chip answered READ_EFUSE with a malformed value");
    return *value;
}

int SerialLink::get_crystal_freq() {
    return identity("get_crystal_freq").crystal_mhz;
}

int SerialLink::get_chip_revision() {
    const protocol::ChipIdentity& id = identity("get_chip_revision");
    // Revision v1.3 gives 103.
    return id.major * 100 + id.minor;
}

SecurityInfo SerialLink::get_security_info() {
    const protocol::ChipIdentity& id = identity("get_security_info");
    if (!id.has_security_info) {
        throw FatalError("The loader of " + id.chip_name + " does not report security information");
    }
    return SecurityInfo{.flags = id.security_flags,
                        .key_purposes_count = static_cast<int>(id.key_purposes),
                        .chip_id = id.chip_id,
                        .api_version = id.api_version};
}

// False before the chip has been identified, where get_security_info() throws instead.
bool SerialLink::secure_download_mode() const {
    return identity_ && (identity_->security_flags & SECURITY_FLAG_SECURE_DOWNLOAD) != 0;
}

bool SerialLink::sync_stub_detected() const {
    return identity_ && identity_->stub_running;
}

// Moves the open connection into the new link. This link then has no port, and its requests throw.
// Queued steps and values read ahead are not handed over, so gathered accesses must be flushed
// before the call.
std::shared_ptr<KOVALoader> SerialLink::STUB_CLASS() {
    auto stub = std::make_shared<SerialLink>(chip_name_, port_.value_or(""), baud_);
    // Restores the difference between no port and an empty name, which value_or() above loses.
    stub->port_ = port_;
    stub->stub_ = true;
    stub->connection_ = std::move(connection_);
    stub->identity_ = identity_;
    // The loader at the other end stays the same, so the record of its last script and answers
    // must go along with the port for the next script to match.
    stub->answer_memory_ = answer_memory_;
    stub->answers_in_step_ = answers_in_step_;
    stub->last_script_ = last_script_;
    return stub;
}

bool SerialLink::has_port() const {
    return connection_ != nullptr;
}

// Needs the identity as well as the version, because flush() reads max_batch_words from it.
bool SerialLink::batching() const {
    return connection_ && identity_ && connection_->client.version() >= 2;
}

void SerialLink::queue_wait(std::uint32_t addr, std::uint32_t mask, std::uint32_t value,
                            int reads_in_a_row, std::chrono::microseconds limit,
                            std::string timeout_message) {
    client("queue_wait");
    // The count is kept in 8 bits, so 0 becomes 1 and 300 becomes 255. A negative limit becomes 0.
    queue_.wait(addr, mask, value, static_cast<std::uint8_t>(std::clamp(reads_in_a_row, 1, 255)),
                static_cast<std::uint32_t>(std::max<std::int64_t>(limit.count(), 0)),
                std::move(timeout_message));
}

// Sends the queue followed by the reads not yet known. The whole is first compared with the next
// round carried out ahead; if they match, the kept answers are used and nothing goes over the
// line.
void SerialLink::flush(const std::vector<RegisterRange>& then_read) {
    client("flush");
    const std::vector<protocol::ScriptStep> reads = read_runs(then_read, true);
    if (queue_.empty() && reads.empty()) return;
    // Taken before sending: whatever happens, nothing gathered is sent twice.
    ScriptQueue queued = std::move(queue_);
    queue_.clear();
    std::vector<protocol::ScriptStep> round = queued.steps();
    round.insert(round.end(), reads.begin(), reads.end());
    if (take_round_sent(round)) return;
    // A flush without reads goes out the plain way and leaves the request for rounds ahead
    // standing for a later flush.
    if (rounds_ahead_ > 0 && !reads.empty()) {
        send_with_rounds_ahead(queued, reads);
        return;
    }
    send_scripts(queued, reads);
}

// Gives no runs at all when the loader offers no batched reads.
std::vector<protocol::ScriptStep> SerialLink::read_runs(const std::vector<RegisterRange>& ranges,
                                                        bool skip_known) const {
    // The set sorts the addresses and drops duplicates, so overlapping ranges merge: two words at
    // 0x10 and two at 0x14 become one run of three at 0x10.
    std::set<std::uint32_t> wanted;
    if (identity_->max_batch_words > 0) {
        for (const RegisterRange& range : ranges) {
            for (std::uint32_t i = 0; i < range.words; ++i) {
                const std::uint32_t addr = range.addr + 4 * i;
                if (!skip_known || !read_ahead_.contains(addr)) wanted.insert(addr);
            }
        }
    }
    std::vector<protocol::ScriptStep> reads;
    for (const std::uint32_t addr : wanted) {
        protocol::ScriptStep* last = reads.empty() ? nullptr : &reads.back();
        if (last != nullptr && last->addr + 4U * last->count == addr &&
            last->count < protocol::MAX_RUN_WORDS_IN_SCRIPT) {
            ++last->count;
        } else {
            reads.push_back(
                {.kind = protocol::ScriptStep::Kind::read_run, .addr = addr, .count = 1});
        }
    }
    return reads;
}

// Tries to send the queued steps, but a FatalError from that is logged and not passed on, so the
// port still closes. Calling it on a closed link is harmless, as there is no connection to flush
// to.
void SerialLink::close_port() {
    if (connection_ && !queue_.empty()) {
        try {
            flush();
        } catch (const FatalError& error) {
            log::error("The last register writes to the chip may not have been made: " +
                       std::string(error.what()));
        }
    }
    queue_.clear();
    rounds_sent_.clear();
    rounds_ahead_ = 0;
    answers_in_step_ = false;
    connection_.reset();
    read_ahead_.clear();
}

int SerialLink::_get_pid() const {
    return identity_ ? identity_->usb_pid : 0;
}

protocol::LinkCounters SerialLink::counters() const {
    return connection_ ? connection_->client.counters() : protocol::LinkCounters{};
}

// Packs the steps in order into as few requests as this greedy filling gives, without splitting a
// step. With 100 words allowed, runs of 60, 30 and 20 go as 60 and 30, then 20. If a later script
// fails, the earlier ones have already taken effect on the chip and their values are kept.
void SerialLink::send_scripts(const ScriptQueue& queue,
                              const std::vector<protocol::ScriptStep>& reads) {
    std::vector<protocol::ScriptStep> steps = queue.steps();
    const std::size_t queued = steps.size();
    steps.insert(steps.end(), reads.begin(), reads.end());
    const std::size_t max_words = identity_->max_batch_words;
    std::size_t begin = 0;
    while (begin < steps.size()) {
        // As many steps as fit in one request.
        std::size_t end = begin;
        std::size_t bytes = protocol::SCRIPT_HEADER_BYTES;
        std::size_t words = 0;
        while (end < steps.size()) {
            const std::size_t step_bytes = protocol::largest_step_bytes(steps[end]);
            const std::size_t step_words = protocol::words_read({steps[end]});
            // The first step of a request is taken whatever its size; otherwise an oversized one
            // would leave end at begin and the loop would never finish.
            if (end > begin && (bytes + step_bytes > protocol::MAX_PAYLOAD_BYTES ||
                                words + step_words > max_words)) {
                break;
            }
            bytes += step_bytes;
            words += step_words;
            ++end;
        }
        const std::vector<protocol::ScriptStep> script(steps.begin() + begin, steps.begin() + end);
        const protocol::ScriptAnswer answer = run_script(script);
        if (answer.stopped_at_step) {
            // The answer counts steps within its own script. With begin at 10, a stop at step 3 is
            // step 13 overall; if 12 steps were queued, that is one of the reads, which has no
            // message in the queue.
            const std::size_t step = begin + *answer.stopped_at_step;
            throw FatalError(step < queued ? queue.timeout_message(step)
                                           : "The chip's register script timed out reading");
        }
        keep_read_values(script, answer.words, 0);
        begin = end;
    }
}

// Returns normally when the script stopped early, so callers must look at stopped_at_step
// themselves.
protocol::ScriptAnswer SerialLink::run_script(const std::vector<protocol::ScriptStep>& script) {
    protocol::ProtocolClient& line = client("flush");
    // The time spent in pauses is passed with the request, since the chip cannot finish the script
    // sooner.
    std::uint64_t pauses_us = 0;
    for (const protocol::ScriptStep& step : script) {
        if (step.kind == protocol::ScriptStep::Kind::pause) pauses_us += step.limit_us;
    }
    // Unless the last script's answer was taken, the loader may remember a script and answers
    // this side never saw: then this one goes in full.
    const bool in_full = !answers_in_step_;
    // Stays false if anything below throws, which makes the next script go in full.
    answers_in_step_ = false;
    const protocol::Bytes payload = protocol::encode_script(script, in_full, last_script_);
    const auto answer = answer_memory_.decode(
        line.transact(Command::run_script, payload, std::chrono::microseconds(pauses_us),
                      std::chrono::microseconds(protocol::longest_time_us(script))),
        protocol::read_addresses(script), in_full);
    if (!answer) throw FatalError("The chip answered RUN_SCRIPT with a malformed answer");
    // The stop index comes from the chip, so it is capped at the script's length before it is used
    // to cut the script.
    const std::size_t ran = answer->stopped_at_step
                                ? std::min<std::size_t>(*answer->stopped_at_step, script.size())
                                : script.size();
    const std::vector<protocol::ScriptStep> carried_out(
        script.begin(), script.begin() + static_cast<std::ptrdiff_t>(ran));
    // Only the steps before the stop have sent words. For a wait, a run of 4, a wait and a run of
    // 2, a stop at step 2 must bring exactly 4 words. keep_read_values() indexes the words without
    // checks of its own and depends on this.
    if (answer->words.size() != protocol::words_read(carried_out)) {
        throw FatalError("The chip answered RUN_SCRIPT with the wrong number of words");
    }
    // Updated together, and only once the answer has been accepted, because the next script is
    // encoded against last_script_.
    answers_in_step_ = true;
    last_script_ = script;
    return *answer;
}

KovaPtr detect_chip(const std::string& port, int baud, const std::string& mode) {
    auto link = std::make_shared<SerialLink>("", port, baud);
    link->connect(mode);
    if (link->sync_stub_detected()) {
        // The stub form takes the connection, and the link made here is released on return.
        return link->STUB_CLASS();
    }
    return link;
}

}  // namespace orvex
