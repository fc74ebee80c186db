/*
 * Parses typed MAC addresses into bytes, prints bytes as text and words the block and CRC results
 * shown beside them. Parsing narrows the text step by step, throwing at the first rule broken, and
 * the caller's MacInputRules decide the length, the blank handling and the unicast test. No state
 * is kept between calls.
 */
#include "efuse/fields/mac_address.h"

#include <algorithm>

#include "core/fatal_error.h"
#include "efuse/digit_value.h"
#include "efuse/model/text_format.h"
#include "efuse/util.h"

namespace orvex {
namespace {

int hex_digit(char c) {
    const int digit = digit_value(c);
    // Values of 16 and above become -1, so the caller needs only one test for failure.
    return digit < 16 ? digit : -1;
}

}  // namespace

Bytes parse_mac_address(const std::optional<std::string>& text, const MacInputRules& rules) {
    if (!text) throw FatalError("Required MAC Address in AA:CD:EF:01:02:03 format!");
    const std::size_t n = rules.length;
    std::string mac = *text;
    if (rules.cut_at_blank_first) mac = mac.substr(0, mac.find(' '));
    if (static_cast<std::size_t>(std::count(mac.begin(), mac.end(), ':')) != n - 1) {
        throw FatalError("MAC Address needs to be a " + std::to_string(n) +
                         "-byte hexadecimal format separated by colons (:)!");
    }
    std::erase(mac, ':');
    // This cut follows the colon count, so colons after the blank were still counted, unlike with
    // cut_at_blank_first.
    if (rules.drop_after_blank) mac = mac.substr(0, mac.find(' '));
    // An exact length of 2 * n also keeps mac[i + 1] in range in the loop below.
    if (mac.size() != 2 * n) {
        throw FatalError("MAC Address needs to be a " + std::to_string(n) +
                         "-byte hexadecimal number (" + std::to_string(2 * n) +
                         " hexadecimal characters)!");
    }
    Bytes bytes;
    for (std::size_t i = 0; i < mac.size(); i += 2) {
        int hi = hex_digit(mac[i]);
        int lo = hex_digit(mac[i + 1]);
        if (hi < 0 || lo < 0) {
            throw FatalError("MAC Address '" + *text +
                             "' holds characters that are not hexadecimal");
        }
        bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    // The lowest bit of the first byte marks a group address: 0xAA passes, 0xAB is refused.
    if (rules.require_unicast && (bytes[0] & 1) != 0) {
        throw FatalError("Custom MAC must be a unicast MAC!");
    }
    return bytes;
}

std::string mac_address_text(const Bytes& bytes) {
    return hexify(bytes, ":");
}

std::uint8_t crc8_maxim(const Bytes& bytes) {
    std::uint8_t crc = 0;
    for (std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int i = 0; i < 8; ++i) {
            // The bit must be read before the shift drops it. A single byte 0x01 gives 0x8C after
            // the first round and 0x5E after all eight.
            bool low = (crc & 1) != 0;
            crc >>= 1;
            if (low) crc ^= 0x8C;
        }
    }
    return crc;
}

std::string mac_block_check_text(int block, int num_errors, bool fail, bool full_stop) {
    // A raised fail flag gives the error text even with a count of 0.
    if (num_errors == 0 && !fail) return "(OK)";
    return "(Block" + std::to_string(block) + " has ERRORS:" + std::to_string(num_errors) +
           " FAIL:" + (fail ? "True" : "False") + (full_stop ? "." : "") + ")";
}

std::string mac_crc_check_text(std::uint64_t stored, std::uint64_t computed) {
    const std::string shown = "(CRC 0x" + text::hex(stored, 2);
    if (stored == computed) return shown + " OK)";
    return shown + " invalid - calculated 0x" + text::hex(computed, 2) + ")";
}

}  // namespace orvex
