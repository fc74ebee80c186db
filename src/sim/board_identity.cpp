/*
 * Programs a simulated board's factory MAC, and its unique id where the chip has that field, into
 * the emulated eFuse controller. give_identity() takes each part from the options or draws it at
 * random, and writes nothing for a part that is neither given nor drawn. Text passes through
 * parse_hex() first, and program_mac() turns the MAC from shown order into field order.
 */
#include "sim/board_identity.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <stdexcept>

#include "efuse/fields/mac_address.h"

namespace orvex::sim {

namespace {

// Hex digits, two per byte, with ':' allowed between bytes; the first byte shown first.
std::vector<std::uint8_t> parse_hex(const std::string& text, std::size_t bytes, const char* what) {
    std::string digits;
    for (char c : text) {
        if (c == ':') continue;
        // The '?' marks a wrong character, so the text is refused below even if its length happens
        // to fit.
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0) digits += '?';
        digits += c;
    }
    if (digits.size() != 2 * bytes || digits.find('?') != std::string::npos) {
        throw std::invalid_argument(std::string(what) + " '" + text + "' is not " +
                                    std::to_string(bytes) + " bytes in hexadecimal");
    }
    // Only hex digits are left here, so stoul cannot fail: "1A:2B" became "1A2B", which gives 0x1A
    // and then 0x2B.
    std::vector<std::uint8_t> shown;
    for (std::size_t i = 0; i < bytes; ++i)
        shown.push_back(
            static_cast<std::uint8_t>(std::stoul(digits.substr(2 * i, 2), nullptr, 16)));
    return shown;
}

std::vector<std::uint8_t> random_bytes(std::size_t count) {
    std::random_device source;
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(source());
    return bytes;
}

std::size_t field_bytes(EmulateEfuseControllerBase& controller, std::string_view name) {
    return static_cast<std::size_t>(controller.read_field(name).bit_len / 8);
}

// orvex shows a factory MAC with the byte at the highest address first: the field takes the
// bytes reversed.
void program_mac(EmulateEfuseControllerBase& controller, std::string_view name,
                 std::vector<std::uint8_t> shown) {
    std::reverse(shown.begin(), shown.end());
    controller.factory_program(name, shown);
}

}  // namespace

void give_identity(EmulateEfuseControllerBase& controller, const ChipDescription& chip,
                   const BoardIdentityOptions& options, bool new_memory) {
    const IdentityFields& fields = chip.identity_fields;
    // Checked before anything is programmed, so this refusal leaves the memory as it was.
    if (options.unique_id && fields.unique_id.empty()) {
        throw std::invalid_argument("A " + std::string(chip.name) +
                                    " chip has no unique id: its identity is its factory MAC");
    }
    // Existing memory already has its identity, so only new memory gets random parts.
    const bool draw = new_memory && !options.blank;
    std::optional<std::vector<std::uint8_t>> mac;
    if (options.mac) {
        mac = parse_hex(*options.mac, 6, "The MAC address");
        // The lowest bit of the first shown byte marks a multicast address: 01:... is refused,
        // 02:... passes.
        if ((mac->front() & 1U) != 0)
            throw std::invalid_argument("The MAC address '" + *options.mac +
                                        "' is a multicast one");
    } else if (draw) {
        mac = random_bytes(6);
        // Clears only the multicast bit: a drawn 0x37 becomes 0x36.
        mac->front() &= 0xFE;  // unicast
    }
    if (mac) {
        program_mac(controller, fields.factory_mac, *mac);
        // The CRC is taken over the bytes in shown order; program_mac() reversed a copy of its
        // own.
        if (!fields.factory_mac_crc.empty())
            controller.factory_program(fields.factory_mac_crc, {crc8_maxim(*mac)});
    }
    if (fields.unique_id.empty()) return;
    const std::size_t id_bytes = field_bytes(controller, fields.unique_id);
    if (options.unique_id) {
        controller.factory_program(fields.unique_id,
                                   parse_hex(*options.unique_id, id_bytes, "The unique id"));
    } else if (draw) {
        // Unlike the MAC, the unique id is shown lowest address first, so neither branch reverses
        // it.
        controller.factory_program(fields.unique_id, random_bytes(id_bytes));
    }
}

}  // namespace orvex::sim
