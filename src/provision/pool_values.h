#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The values a pool hands out: MAC addresses (48-bit numbers, written aa:bb:cc:dd:ee:ff) or plain
// unsigned numbers. Both are kept as 64-bit integers in the store.
namespace orvex::provision {

enum class PoolKind { mac, number };

// The largest number a pool holds (2^63 - 2: the store keeps the next value beside the last).
inline constexpr std::int64_t MAX_POOL_NUMBER = 0x7ffffffffffffffe;

std::string_view kind_name(PoolKind kind);  // "mac" or "number"
PoolKind kind_from_name(std::string_view name);

struct PoolRange {
    std::int64_t first = 0;
    std::int64_t last = 0;

    std::uint64_t size() const { return static_cast<std::uint64_t>(last - first) + 1; }
};

// A value as people write it: a MAC address in lower-case hex pairs, a number in decimal.
std::string format_value(PoolKind kind, std::int64_t value);
std::string format_range(PoolKind kind, const PoolRange& range);

// One value of the pool's kind, in the form parse_range takes; std::invalid_argument otherwise.
std::int64_t parse_value(PoolKind kind, std::string_view text);

// "FIRST-LAST" of the pool's kind: MAC addresses with ':' between the six hex pairs, numbers in
// decimal or with 0x. Throws std::invalid_argument with the reason for a bad range (first after
// last, a number above MAX_POOL_NUMBER, a broadcast/multicast MAC address).
PoolRange parse_range(PoolKind kind, std::string_view text);

}  // namespace orvex::provision
