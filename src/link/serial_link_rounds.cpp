#include <utility>

#include "core/fatal_error.h"
#include "link/serial_link.h"

// Rounds sent ahead over version 2: a step of the burn that is repeated (a reload and its error
// report) goes to the loader as one script of all its rounds, with checks between the rounds that
// end the script at the first report that is not clean.
namespace orvex {
namespace {

using protocol::ScriptStep;

std::vector<ScriptStep> script_of_rounds(const std::vector<ScriptStep>& round,
                                         const std::vector<ScriptStep>& checks, int copies) {
    std::vector<ScriptStep> script = round;
    for (int i = 0; i < copies; ++i) {
        script.insert(script.end(), checks.begin(), checks.end());
        script.insert(script.end(), round.begin(), round.end());
    }
    return script;
}

}  // namespace

void SerialLink::send_rounds_ahead(int rounds, std::vector<RegisterCheck> checks) {
    client("send_rounds_ahead");
    rounds_ahead_ = rounds;
    round_checks_ = std::move(checks);
}

void SerialLink::send_with_rounds_ahead(const ScriptQueue& queue,
                                        const std::vector<ScriptStep>& reads) {
    std::vector<ScriptStep> round = queue.steps();
    round.insert(round.end(), reads.begin(), reads.end());
    std::vector<ScriptStep> checks;
    for (const RegisterCheck& check : round_checks_) {
        checks.push_back({.kind = ScriptStep::Kind::stop_unless,
                          .addr = check.addr,
                          .value = check.value,
                          .mask = check.mask});
    }
    int copies = std::exchange(rounds_ahead_, 0);
    std::vector<ScriptStep> script = script_of_rounds(round, checks, copies);
    // As many rounds as fit in one request.
    while (copies > 0 && (protocol::encode_script(script).size() > protocol::MAX_PAYLOAD_BYTES ||
                          protocol::words_read(script) > identity_->max_batch_words ||
                          script.size() > protocol::MAX_SCRIPT_STEPS)) {
        script = script_of_rounds(round, checks, --copies);
    }
    if (copies == 0) {
        send_scripts(queue, reads);
        return;
    }
    const protocol::ScriptAnswer answer = run_script(script);
    const std::size_t stride = round.size() + checks.size();
    const std::size_t round_words = protocol::words_read(round);
    // Rounds carried out whole; a wait that ran out ends its round.
    std::size_t whole = static_cast<std::size_t>(copies) + 1;
    std::optional<std::string> timeout;
    if (answer.stopped_at_step) {
        const std::size_t step = *answer.stopped_at_step;
        const std::size_t in_round = step % stride;
        whole = step / stride + (in_round >= round.size() ? 1 : 0);
        if (in_round < round.size()) {
            timeout = in_round < queue.steps().size()
                          ? queue.timeout_message(in_round)
                          : std::string("The chip's register script timed out reading");
        }
    }
    if (whole == 0) throw FatalError(*timeout);
    keep_read_values(round, answer.words, 0);
    for (std::size_t r = 1; r < whole; ++r) {
        const auto first = answer.words.begin() + static_cast<std::ptrdiff_t>(r * round_words);
        rounds_sent_.push_back(
            {round,
             std::vector<std::uint32_t>(first, first + static_cast<std::ptrdiff_t>(round_words)),
             std::nullopt});
    }
    if (timeout) rounds_sent_.push_back({round, {}, timeout});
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
