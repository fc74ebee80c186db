/*
 * Converts pool values between the text people write and the 64-bit integers the store keeps. The
 * parsers are strict: they take the whole text or throw std::invalid_argument with a message that
 * quotes it. parse_range splits its text, hands both ends to the same single-value parser and then
 * checks the pair. Formatting uses one form for each kind, so a number given in hexadecimal comes
 * back in decimal.
 */
#include "provision/pool_values.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace orvex::provision {
namespace {

std::int64_t parse_mac(std::string_view text) {
    std::int64_t value = 0;
    std::size_t at = 0;
    for (int pair = 0; pair < 6; ++pair) {
        if (pair > 0) {
            if (at >= text.size() || text[at] != ':') break;
            ++at;
        }
        unsigned byte = 0;
        const auto [end, error] = std::from_chars(
            text.data() + at, text.data() + std::min(at + 2, text.size()), byte, 16);
        // Exactly two hex digits must be consumed, so a first pair written as a single 2 fails.
        // Each break leads to the error after the loop.
        if (error != std::errc() || end != text.data() + at + 2) break;
        value = (value << 8) | byte;
        at += 2;
        if (pair == 5 && at == text.size()) {
            // Bit 40 is the lowest bit of the first byte, the group bit: 01:00:5e:00:00:01 has it
            // set, 02:00:00:00:00:01 does not.
            if ((value >> 40) & 1) {
                throw std::invalid_argument("'" + std::string(text) +
                                            "' is a multicast address, which no board can have");
            }
            return value;
        }
    }
    throw std::invalid_argument(
        "'" + std::string(text) +
        "' is not a MAC address (six hex pairs, such as 02:00:00:00:00:01)");
}

std::int64_t parse_number(std::string_view text) {
    int base = 10;
    std::string_view digits = text;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        base = 16;
        digits.remove_prefix(2);
    }
    std::int64_t value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // Two cases are too large: what does not fit a signed 64-bit integer, and 9223372036854775807,
    // which fits but is one above the limit.
    if (error == std::errc::result_out_of_range ||
        (error == std::errc() && value > MAX_POOL_NUMBER)) {
        throw std::invalid_argument("'" + std::string(text) + "' is larger than a pool holds (" +
                                    std::to_string(MAX_POOL_NUMBER) + ")");
    }
    // from_chars accepts a minus sign and stops at the first character it cannot use, so both need
    // a test of their own: -5 and 12xy are refused here.
    if (digits.empty() || digits.front() == '-' || error != std::errc() ||
        end != digits.data() + digits.size()) {
        throw std::invalid_argument("'" + std::string(text) + "' is not an unsigned number");
    }
    return value;
}

}  // namespace

std::string_view kind_name(PoolKind kind) {
    return kind == PoolKind::mac ? "mac" : "number";
}

PoolKind kind_from_name(std::string_view name) {
    if (name == "mac") return PoolKind::mac;
    if (name == "number") return PoolKind::number;
    throw std::invalid_argument("unknown pool kind '" + std::string(name) + "'");
}

std::string format_value(PoolKind kind, std::int64_t value) {
    if (kind == PoolKind::number) return std::to_string(value);
    char text[18];
    std::snprintf(
        text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x",
        static_cast<unsigned>((value >> 40) & 0xff), static_cast<unsigned>((value >> 32) & 0xff),
        static_cast<unsigned>((value >> 24) & 0xff), static_cast<unsigned>((value >> 16) & 0xff),
        static_cast<unsigned>((value >> 8) & 0xff), static_cast<unsigned>(value & 0xff));
    return text;
}

std::string format_range(PoolKind kind, const PoolRange& range) {
    return format_value(kind, range.first) + "-" + format_value(kind, range.last);
}

std::int64_t parse_value(PoolKind kind, std::string_view text) {
    return kind == PoolKind::mac ? parse_mac(text) : parse_number(text);
}

PoolRange parse_range(PoolKind kind, std::string_view text) {
    const std::size_t dash = text.find('-');
    // Exactly one dash is allowed, so 5 and 1-2-3 are refused, and so are MAC addresses written
    // with dashes.
    if (dash == std::string_view::npos || text.find('-', dash + 1) != std::string_view::npos) {
        throw std::invalid_argument("'" + std::string(text) + "' is not a range FIRST-LAST");
    }
    const auto parse = kind == PoolKind::mac ? parse_mac : parse_number;
    const PoolRange range{parse(text.substr(0, dash)), parse(text.substr(dash + 1))};
    if (range.first > range.last) {
        throw std::invalid_argument("the range " + std::string(text) + " ends before it starts");
    }
    // Both ends have passed parse_mac, so their first bytes are even. If these differ, an odd one
    // lies between: 02:ff:ff:ff:ff:ff to 04:00:00:00:00:00 runs through all of 03. If they are
    // equal, the values between share that byte too.
    if (kind == PoolKind::mac && ((range.first ^ range.last) >> 40) != 0) {
        throw std::invalid_argument("the range " + std::string(text) +
                                    " crosses a multicast address");
    }
    return range;
}

}  // namespace orvex::provision
