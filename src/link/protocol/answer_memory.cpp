#include "link/protocol/register_script.h"

// The line form of a script's answer: where it stopped (2 bytes, 0xFFFF: it ran to its end), the
// number n of words read (2), a bitmap of n bits (bit i: byte i / 8, bit i % 8), then, for each
// set bit, the word's value (4). A clear bit: the same value as last answered for that register.
// The answer to a script sent in full has no bitmap: every word follows.
namespace orvex::protocol {
namespace {

constexpr std::uint16_t RAN_TO_THE_END = 0xFFFF;

}  // namespace

Bytes AnswerMemory::encode(const ScriptAnswer& answer, const std::vector<std::uint32_t>& addresses,
                           bool in_full) {
    const std::size_t n = answer.words.size();
    Bytes out;
    put_u16(out, answer.stopped_at_step.value_or(RAN_TO_THE_END));
    put_u16(out, static_cast<std::uint16_t>(n));
    if (in_full) forget();
    const std::size_t bitmap_at = out.size();
    if (!in_full) out.resize(out.size() + (n + 7) / 8, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (!in_full) {
            const auto known = last_.find(addresses.at(i));
            if (known != last_.end() && known->second == answer.words[i]) continue;
            out[bitmap_at + i / 8] |= static_cast<std::uint8_t>(1U << (i % 8));
        }
        put_u32(out, answer.words[i]);
        last_[addresses[i]] = answer.words[i];
    }
    return out;
}

std::optional<ScriptAnswer> AnswerMemory::decode(const Bytes& payload,
                                                 const std::vector<std::uint32_t>& addresses,
                                                 bool in_full) {
    PayloadReader in(payload);
    ScriptAnswer answer;
    const std::uint16_t stopped = in.u16();
    const std::uint16_t n = in.u16();
    const Bytes bitmap = in_full ? Bytes((n + 7U) / 8U, 0xFF) : in.bytes((n + 7U) / 8U);
    if (in.failed() || n > addresses.size()) return std::nullopt;
    if (stopped != RAN_TO_THE_END) answer.stopped_at_step = stopped;
    // Resolved against a copy, so that a malformed answer leaves nothing remembered.
    std::map<std::uint32_t, std::uint32_t> last =
        in_full ? std::map<std::uint32_t, std::uint32_t>{} : last_;
    for (std::size_t i = 0; i < n; ++i) {
        if ((bitmap[i / 8] >> (i % 8)) & 1U) {
            const std::uint32_t word = in.u32();
            if (in.failed()) return std::nullopt;
            last[addresses[i]] = word;
            answer.words.push_back(word);
            continue;
        }
        const auto known = last.find(addresses[i]);
        if (known == last.end()) return std::nullopt;
        answer.words.push_back(known->second);
    }
    if (!in.complete()) return std::nullopt;
    last_ = std::move(last);
    return answer;
}

}  // namespace orvex::protocol
