#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

#include "link/protocol/messages.h"
#include "link/protocol/register_script.h"

// The chip's side of the protocol: what a loader running on the chip does with each request.
// Used by the chip simulator; kept here, next to the frames, so both sides are tested together.
namespace orvex::protocol {

// The chip the loader serves. An operation that fails throws; its text goes back to the host.
class LoaderBackend {
  public:
    virtual ~LoaderBackend() = default;
    virtual ChipIdentity identity() = 0;
    virtual std::uint32_t read_reg(std::uint32_t addr) = 0;
    virtual void write_reg(const WriteRegRequest& request) = 0;
    virtual void update_reg(const UpdateRegRequest& request) = 0;
    virtual std::uint32_t read_efuse(std::uint16_t word) = 0;
    // A pause a request asks for: a script's pause step.
    virtual void pause(std::chrono::microseconds time) { std::this_thread::sleep_for(time); }
};

class LoaderSession {
  public:
    // A loader that speaks the protocol up to `highest_version` (1: without register scripts).
    explicit LoaderSession(LoaderBackend& backend,
                           std::uint8_t highest_version = LATEST_PROTOCOL_VERSION)
        : backend_(backend), highest_version_(highest_version) {}

    // The response to one received frame; nothing for a frame that is itself a response. A
    // request equal to the previous one (same sequence number, command and payload) is a retry
    // of a request whose answer was lost: it gets the same answer and is not carried out again.
    std::optional<Frame> handle(const Frame& request);

    // Requests carried out (retries answered from memory not counted).
    std::uint64_t executed() const { return executed_; }

  private:
    Frame execute(const Frame& request);
    Frame run_script(const Frame& request);

    LoaderBackend& backend_;
    std::uint8_t highest_version_;
    std::optional<Frame> last_request_;
    Frame last_response_;
    std::uint64_t executed_ = 0;
    AnswerMemory answers_;  // what the scripts answered since SYNC
    std::vector<ScriptStep> last_script_;
};

}  // namespace orvex::protocol
