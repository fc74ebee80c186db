#include <utility>

#include "core/fatal_error.h"
#include "link/serial_link.h"

// Rounds sent ahead over version 2: a step of the burn that is repeated (a reload and its error
// report) goes to the loader as one script of all its rounds, with checks between the rounds that
// end the script at the first report that is not clean, then the reads that follow the last round.
// What was gathered before the first round (the program, say) goes once, ahead of it.
namespace orvex {
namespace {

using protocol::ScriptStep;

std::vector<ScriptStep> script_of_rounds(const std::vector<ScriptStep>& before,
                                         const std::vector<ScriptStep>& round,
                                         const std::vector<ScriptStep>& checks, int copies,
                                         const std::vector<ScriptStep>& after) {
    std::vector<ScriptStep> script = before;
    script.insert(script.end(), round.begin(), round.end());
    for (int i = 0; i < copies; ++i) {
        script.insert(script.end(), checks.begin(), checks.end());
        script.insert(script.end(), round.begin(), round.end());
    }
    script.insert(script.end(), after.begin(), after.end());
    return script;
}

}  // namespace

void SerialLink::begin_round() {
    client("begin_round");
    queue_.begin_round();
}

void SerialLink::send_rounds_ahead(int rounds, std::vector<RegisterCheck> checks,
                                   std::vector<RegisterRange> after_last) {
    client("send_rounds_ahead");
    rounds_ahead_ = rounds;
    round_checks_ = std::move(checks);
    read_after_rounds_ = std::move(after_last);
}

void SerialLink::send_with_rounds_ahead(const ScriptQueue& queue,
                                        const std::vector<ScriptStep>& reads) {
    const auto first = static_cast<std::ptrdiff_t>(queue.round_begin());
    const std::vector<ScriptStep> before(queue.steps().begin(), queue.steps().begin() + first);
    std::vector<ScriptStep> round(queue.steps().begin() + first, queue.steps().end());
    round.insert(round.end(), reads.begin(), reads.end());
    // Checks of consecutive registers alike are one step.
    std::vector<ScriptStep> checks;
    for (const RegisterCheck& check : round_checks_) {
        ScriptStep* last = checks.empty() ? nullptr : &checks.back();
        if (last != nullptr && last->addr + 4U * last->count == check.addr &&
            last->mask == check.mask && last->value == check.value &&
            last->count < protocol::MAX_RUN_WORDS_IN_SCRIPT) {
            ++last->count;
            continue;
        }
        checks.push_back({.kind = ScriptStep::Kind::stop_unless,
                          .addr = check.addr,
                          .value = check.value,
                          .mask = check.mask,
                          .count = 1});
    }
    std::vector<ScriptStep> after = read_runs(read_after_rounds_, false);
    int copies = std::exchange(rounds_ahead_, 0);
    auto fits = [&](const std::vector<ScriptStep>& script) {
        return protocol::encode_script(script).size() <= protocol::MAX_PAYLOAD_BYTES &&
               protocol::words_read(script) <= identity_->max_batch_words &&
               script.size() <= protocol::MAX_SCRIPT_STEPS;
    };
    std::vector<ScriptStep> script = script_of_rounds(before, round, checks, copies, after);
    // The rounds come first; then what is read after them, where it fits too.
    if (!fits(script)) {
        after.clear();
        script = script_of_rounds(before, round, checks, copies, after);
    }
    while (copies > 0 && !fits(script)) {
        script = script_of_rounds(before, round, checks, --copies, after);
    }
    if (copies == 0) {
        send_scripts(queue, reads);
        return;
    }
    const protocol::ScriptAnswer answer = run_script(script);
    const std::size_t stride = round.size() + checks.size();
    const std::size_t round_words = protocol::words_read(round);
    const std::size_t rounds_end =
        before.size() + stride * static_cast<std::size_t>(copies) + round.size();
    // Rounds carried out whole; a wait that ran out ends its round.
    std::size_t whole = static_cast<std::size_t>(copies) + 1;
    std::optional<std::string> timeout;
    if (answer.stopped_at_step) {
        const std::size_t step = *answer.stopped_at_step;
        if (step < before.size()) throw FatalError(queue.timeout_message(step));
        if (step >= rounds_end) throw FatalError("The chip's register script stopped reading");
        const std::size_t in_round = (step - before.size()) % stride;
        whole = (step - before.size()) / stride + (in_round >= round.size() ? 1 : 0);
        if (in_round < round.size()) {
            const std::size_t queued = queue.steps().size() - before.size();
            timeout = in_round < queued
                          ? queue.timeout_message(before.size() + in_round)
                          : std::string("The chip's register script timed out reading");
        }
    }
    if (whole == 0) throw FatalError(*timeout);
    keep_read_values(round, answer.words, 0);
    for (std::size_t r = 1; r < whole; ++r) {
        const auto first_word = answer.words.begin() + static_cast<std::ptrdiff_t>(r * round_words);
        rounds_sent_.push_back(
            {round,
             std::vector<std::uint32_t>(first_word,
                                        first_word + static_cast<std::ptrdiff_t>(round_words)),
             std::nullopt,
             {},
             {}});
    }
    if (timeout) {
        rounds_sent_.push_back({round, {}, timeout, {}, {}});
    } else if (!answer.stopped_at_step) {
        // Every round ran: the reads after the last belong to it.
        rounds_sent_.back().after = after;
        rounds_sent_.back().after_words.assign(
            answer.words.begin() + static_cast<std::ptrdiff_t>(whole * round_words),
            answer.words.end());
    }
}

bool SerialLink::take_round_sent(const std::vector<ScriptStep>& round) {
    if (rounds_sent_.empty()) return false;
    SentRound sent = std::move(rounds_sent_.front());
    rounds_sent_.pop_front();
    if (sent.steps != round) {
        // The host went another way: the rounds ahead were not carried out (their checks
        // stopped them) or are not wanted.
        rounds_sent_.clear();
        return false;
    }
    if (sent.timeout_message) {
        rounds_sent_.clear();
        throw FatalError(*sent.timeout_message);
    }
    keep_read_values(round, sent.words, 0);
    keep_read_values(sent.after, sent.after_words, 0);
    return true;
}

void SerialLink::keep_read_values(const std::vector<ScriptStep>& steps,
                                  const std::vector<std::uint32_t>& words, std::size_t first_word) {
    std::size_t k = first_word;
    for (const ScriptStep& step : steps) {
        if (step.kind != ScriptStep::Kind::read_run) continue;
        for (std::uint32_t i = 0; i < step.count; ++i) read_ahead_[step.addr + 4 * i] = words[k++];
    }
}

}  // namespace orvex
