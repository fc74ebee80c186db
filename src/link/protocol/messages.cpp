/*
 * Turns the protocol's requests and answers into payload bytes and back, and wraps payloads in
 * frames. Messages of fixed layout share one field list per type, which encode_fields() and
 * decode_fields() both walk; the identity, register runs and word lists have hand-written pairs
 * whose order must be kept equal by hand. The decoders mostly read straight through, as
 * PayloadReader gives 0 past the end, and check once at the finish that the payload was neither
 * short nor too long.
 */
#include "link/protocol/messages.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace orvex::protocol {
namespace {

// Identity flags byte.
constexpr std::uint8_t FLAG_SECURITY_INFO = 0x01;
// Each flag needs its own bit: both together make 0x03. decode_identity() ignores the other bits.
constexpr std::uint8_t FLAG_STUB = 0x02;

}  // namespace

// The response bit is masked off, so a request and its response share a name. A code without a
// case falls through to the hex form, which shows the whole code, response bit included.
std::string command_name(std::uint8_t code) {
    switch (static_cast<Command>(code & ~RESPONSE_BIT)) {
        case Command::sync:
            return "SYNC";
        case Command::identify:
            return "IDENTIFY";
        case Command::read_reg:
            return "READ_REG";
        case Command::write_reg:
            return "WRITE_REG";
        case Command::update_reg:
            return "UPDATE_REG";
        case Command::read_regs:
            return "READ_REGS";
        case Command::read_efuse:
            return "READ_EFUSE";
        case Command::run_script:
            return "RUN_SCRIPT";
    }
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", code);
    return text;
}

Bytes sync_payload(std::uint8_t version) {
    Bytes payload(std::begin(SYNC_MAGIC), std::end(SYNC_MAGIC));
    payload.push_back(version);
    return payload;
}

// The size is compared first because std::equal reads as many payload bytes as the magic has. The
// version byte is required but not judged here.
bool is_sync_payload(const Bytes& payload) {
    return payload.size() == sizeof SYNC_MAGIC + 1 &&
           std::equal(std::begin(SYNC_MAGIC), std::end(SYNC_MAGIC), payload.begin());
}

Bytes encode_identity(const ChipIdentity& id) {
    Bytes out;
    // Cut to the 32 bytes decode_identity() accepts: a 40-character name goes out as length 32 and
    // its first 32 characters.
    const std::size_t name_len = std::min<std::size_t>(id.chip_name.size(), 32);
    put_u8(out, static_cast<std::uint8_t>(name_len));
    out.insert(out.end(), id.chip_name.begin(),
               id.chip_name.begin() + static_cast<std::ptrdiff_t>(name_len));
    put_u8(out, id.major);
    put_u8(out, id.minor);
    put_u16(out, id.crystal_mhz);
    put_u8(out, static_cast<std::uint8_t>((id.has_security_info ? FLAG_SECURITY_INFO : 0) |
                                          (id.stub_running ? FLAG_STUB : 0)));
    put_u32(out, id.security_flags);
    put_u8(out, id.flash_crypt_cnt);
    put_u32(out, id.key_purposes);
    put_u32(out, id.chip_id);
    put_u32(out, id.api_version);
    put_u16(out, id.usb_pid);
    put_u16(out, id.max_batch_words);
    return out;
}

std::optional<ChipIdentity> decode_identity(const Bytes& payload) {
    PayloadReader in(payload);
    ChipIdentity id;
    // On an empty payload this gives 0 and passes the length check; the complete() test further
    // down is what refuses it.
    const std::uint8_t name_len = in.u8();
    if (name_len > 32) return std::nullopt;
    const Bytes name = in.bytes(name_len);
    id.chip_name.assign(name.begin(), name.end());
    id.major = in.u8();
    id.minor = in.u8();
    id.crystal_mhz = in.u16();
    const std::uint8_t flags = in.u8();
    id.has_security_info = (flags & FLAG_SECURITY_INFO) != 0;
    id.stub_running = (flags & FLAG_STUB) != 0;
    id.security_flags = in.u32();
    id.flash_crypt_cnt = in.u8();
    id.key_purposes = in.u32();
    id.chip_id = in.u32();
    id.api_version = in.u32();
    id.usb_pid = in.u16();
    id.max_batch_words = in.u16();
    if (!in.complete()) return std::nullopt;
    // A name is printable text, so it can go into messages as it is.
    if (!std::all_of(id.chip_name.begin(), id.chip_name.end(),
                     [](char c) { return c > ' ' && c < 0x7F; })) {
        // A space is refused as well, and bytes from 0x80 up fail whether char is signed or not.
        // An empty name passes.
        return std::nullopt;
    }
    return id;
}

namespace {

// Each fixed-layout payload lists its fields once, in wire order: the same list writes and reads
// it, so the encoder and the decoder cannot disagree.
auto wire_fields(WriteRegRequest& r) {
    // std::tie holds references, so decode_fields() fills the message's own members through this
    // list. Reordering it changes the wire format in both directions.
    return std::tie(r.addr, r.value, r.mask, r.delay_before_us, r.delay_after_us);
}
auto wire_fields(UpdateRegRequest& r) {
    return std::tie(r.addr, r.mask, r.value);
}
// A lone integer counts as a message of one field, so it can use the same templates.
auto wire_fields(std::uint32_t& value) {
    return std::tie(value);
}
auto wire_fields(std::uint16_t& value) {
    return std::tie(value);
}

// The field's type picks the overload and with it the width on the wire: 2 bytes here, 4 below. A
// message with a field of another type needs its own put_field() and read_field().
void put_field(Bytes& out, std::uint16_t value) {
    put_u16(out, value);
}
void put_field(Bytes& out, std::uint32_t value) {
    put_u32(out, value);
}
void read_field(PayloadReader& in, std::uint16_t& value) {
    value = in.u16();
}
void read_field(PayloadReader& in, std::uint32_t& value) {
    value = in.u32();
}

// Takes a copy because wire_fields() wants a non-const reference, while the callers hold const
// ones. The comma fold runs left to right, which keeps the bytes in list order.
template <typename Message>
Bytes encode_fields(Message message) {
    Bytes out;
    std::apply([&](auto&... field) { (put_field(out, field), ...); }, wire_fields(message));
    return out;
}

// A short payload leaves zeros in the later fields, but complete() then drops the whole message.
// Extra bytes are refused too: decode_u16() takes exactly 2 bytes, not 3.
template <typename Message>
std::optional<Message> decode_fields(const Bytes& payload) {
    PayloadReader in(payload);
    Message message{};
    std::apply([&](auto&... field) { (read_field(in, field), ...); }, wire_fields(message));
    if (!in.complete()) return std::nullopt;
    return message;
}

}  // namespace

// Lowest byte first: 0x12345678 becomes 78 56 34 12.
Bytes encode_u32(std::uint32_t value) {
    return encode_fields(value);
}
std::optional<std::uint32_t> decode_u32(const Bytes& payload) {
    return decode_fields<std::uint32_t>(payload);
}

Bytes encode_u16(std::uint16_t value) {
    return encode_fields(value);
}
std::optional<std::uint16_t> decode_u16(const Bytes& payload) {
    return decode_fields<std::uint16_t>(payload);
}

Bytes encode_write_reg(const WriteRegRequest& request) {
    return encode_fields(request);
}
std::optional<WriteRegRequest> decode_write_reg(const Bytes& payload) {
    return decode_fields<WriteRegRequest>(payload);
}

Bytes encode_update_reg(const UpdateRegRequest& request) {
    return encode_fields(request);
}
std::optional<UpdateRegRequest> decode_update_reg(const Bytes& payload) {
    return decode_fields<UpdateRegRequest>(payload);
}

// A 2-byte count, then 6 bytes a run: two runs take 14 bytes.
Bytes encode_read_regs(const std::vector<RegisterRun>& runs) {
    Bytes out;
    put_u16(out, static_cast<std::uint16_t>(runs.size()));
    for (const RegisterRun& run : runs) {
        put_u32(out, run.addr);
        put_u16(out, run.words);
    }
    return out;
}

std::optional<std::vector<RegisterRun>> decode_read_regs(const Bytes& payload) {
    PayloadReader in(payload);
    const std::uint16_t count = in.u16();
    // Done before the vector is allocated, so a large count with few bytes behind it costs no
    // memory. A payload of 0 or 1 bytes gets past this, as count and remaining() are then both 0;
    // complete() below refuses it.
    if (in.remaining() != 6U * count) return std::nullopt;
    std::vector<RegisterRun> runs(count);
    for (RegisterRun& run : runs) {
        run.addr = in.u32();
        run.words = in.u16();
    }
    if (!in.complete()) return std::nullopt;
    return runs;
}

// Summed in std::size_t because the 16-bit word counts can add up to more than 16 bits hold: two
// runs of 40000 give 80000.
std::size_t total_words(const std::vector<RegisterRun>& runs) {
    std::size_t total = 0;
    for (const RegisterRun& run : runs) total += run.words;
    return total;
}

Bytes encode_words(const std::vector<std::uint32_t>& words) {
    Bytes out;
    out.reserve(4 * words.size());
    for (std::uint32_t word : words) put_u32(out, word);
    return out;
}

// The words carry no count, so their number follows from the length. An empty payload gives an
// empty list, not a failure.
std::optional<std::vector<std::uint32_t>> decode_words(const Bytes& payload) {
    if (payload.size() % 4 != 0) return std::nullopt;
    PayloadReader in(payload);
    std::vector<std::uint32_t> words(payload.size() / 4);
    for (std::uint32_t& word : words) word = in.u32();
    return words;
}

Frame make_request(Command command, std::uint8_t seq, Bytes payload, std::uint8_t version) {
    return Frame{version, static_cast<std::uint8_t>(command), seq, std::move(payload)};
}

// The status is the first payload byte and the body starts at index 1, so even a response without
// a body has one byte of payload.
Frame make_response(std::uint8_t request_code, std::uint8_t seq, Status status, Bytes body,
                    std::uint8_t version) {
    Bytes payload;
    payload.reserve(1 + body.size());
    payload.push_back(static_cast<std::uint8_t>(status));
    payload.insert(payload.end(), body.begin(), body.end());
    return Frame{version, static_cast<std::uint8_t>(request_code | RESPONSE_BIT), seq,
                 std::move(payload)};
}

}  // namespace orvex::protocol
