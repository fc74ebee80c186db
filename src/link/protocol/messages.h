#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/protocol/frame.h"

// The commands of the orvex serial protocol and their payloads (docs/serial-protocol.md). Every
// request is answered by one response with the same command code (plus RESPONSE_BIT) and the same
// sequence number; a response's payload starts with a status byte.
namespace orvex::protocol {

enum class Command : std::uint8_t {
    sync = 0x01,
    identify = 0x02,
    read_reg = 0x03,
    write_reg = 0x04,
    update_reg = 0x05,
    read_regs = 0x06,
    read_efuse = 0x07,
    run_script = 0x08,  // version 2
};

enum class Status : std::uint8_t {
    ok = 0,
    unknown_command = 1,
    bad_request = 2,          // the payload does not fit the command
    unsupported_version = 3,  // payload: the version the chip speaks
    too_large = 4,            // a batched read asks for more words than the chip answers at once
    failed = 5,               // the chip could not do it; payload: the reason as text
};

// The name of a command for messages ("READ_REG"); "0x.." for codes that are no command.
std::string command_name(std::uint8_t code);

// Sync payload, both ways: these four bytes, then a protocol version: the host's highest, and in
// the answer the one the session speaks (the lower of the two sides' highest).
inline constexpr std::uint8_t SYNC_MAGIC[4] = {'O', 'R', 'V', 'X'};

// What a chip says about itself in answer to IDENTIFY.
struct ChipIdentity {
    std::string chip_name;  // display name, the key in capitals
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::uint16_t crystal_mhz = 0;
    bool has_security_info = false;
    std::uint32_t security_flags = 0;  // value 4: secure download mode
    std::uint8_t flash_crypt_cnt = 0;
    std::uint32_t key_purposes = 0;
    std::uint32_t chip_id = 0;
    std::uint32_t api_version = 0;
    std::uint16_t usb_pid = 0;          // 0 when the chip is not on a USB bridge of its own
    bool stub_running = false;          // a loader stub, not the ROM loader, answers
    std::uint16_t max_batch_words = 0;  // 0: no batched read

    bool operator==(const ChipIdentity&) const = default;
};

// One run of consecutive registers of a batched read.
struct RegisterRun {
    std::uint32_t addr = 0;
    std::uint16_t words = 0;
    bool operator==(const RegisterRun&) const = default;
};

struct WriteRegRequest {
    std::uint32_t addr = 0;
    std::uint32_t value = 0;
    std::uint32_t mask = 0xFFFFFFFF;
    std::uint32_t delay_before_us = 0;
    std::uint32_t delay_after_us = 0;
    bool operator==(const WriteRegRequest&) const = default;
};

struct UpdateRegRequest {
    std::uint32_t addr = 0;
    std::uint32_t mask = 0;
    std::uint32_t value = 0;
    bool operator==(const UpdateRegRequest&) const = default;
};

// Payload encoders and decoders; a decoder gives nothing for a payload of the wrong size.
Bytes sync_payload(std::uint8_t version = LATEST_PROTOCOL_VERSION);
bool is_sync_payload(const Bytes& payload);

Bytes encode_identity(const ChipIdentity& identity);
std::optional<ChipIdentity> decode_identity(const Bytes& payload);

Bytes encode_u32(std::uint32_t value);
std::optional<std::uint32_t> decode_u32(const Bytes& payload);
Bytes encode_u16(std::uint16_t value);
std::optional<std::uint16_t> decode_u16(const Bytes& payload);

Bytes encode_write_reg(const WriteRegRequest& request);
std::optional<WriteRegRequest> decode_write_reg(const Bytes& payload);

Bytes encode_update_reg(const UpdateRegRequest& request);
std::optional<UpdateRegRequest> decode_update_reg(const Bytes& payload);

Bytes encode_read_regs(const std::vector<RegisterRun>& runs);
std::optional<std::vector<RegisterRun>> decode_read_regs(const Bytes& payload);
// The number of words a batched read asks for.
std::size_t total_words(const std::vector<RegisterRun>& runs);

Bytes encode_words(const std::vector<std::uint32_t>& words);
std::optional<std::vector<std::uint32_t>> decode_words(const Bytes& payload);

// A request frame and a response frame, in the frame form of protocol `version`.
Frame make_request(Command command, std::uint8_t seq, Bytes payload = {},
                   std::uint8_t version = PROTOCOL_VERSION);
Frame make_response(std::uint8_t request_code, std::uint8_t seq, Status status, Bytes body = {},
                    std::uint8_t version = PROTOCOL_VERSION);

}  // namespace orvex::protocol
