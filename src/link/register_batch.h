#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "link/chip_link.h"

namespace orvex {

// A link that gathers register writes, updates, waits and pauses, in their order, and sends them
// with the reads that follow as one request (a register script of protocol version 2). Over it
// a controller's step is one round trip, its idle polling done by the loader. Writes are sent at
// the next read of the link at the latest; over any other link every access is its own.
struct RegisterCheck {
    std::uint32_t addr = 0;
    std::uint32_t mask = 0;
    std::uint32_t value = 0;
};

class RegisterBatch {
  public:
    virtual ~RegisterBatch() = default;

    // Whether the link batches (the loader runs register scripts).
    virtual bool batching() const = 0;
    // Queues a wait until (register AND mask) == value on `reads_in_a_row` reads in a row, within
    // `limit`; the flush that runs it fails with FatalError(`timeout_message`) when it runs out,
    // and nothing queued after it is carried out.
    virtual void queue_wait(std::uint32_t addr, std::uint32_t mask, std::uint32_t value,
                            int reads_in_a_row, std::chrono::microseconds limit,
                            std::string timeout_message) = 0;
    // Sends what is queued, then reads `then_read`, as one request where it fits in one; the
    // values read answer read_reg until the next write.
    virtual void flush(const std::vector<RegisterRange>& then_read = {}) = 0;
    // The accesses queued from here on are the first round of the rounds sent ahead; those
    // queued before go once, ahead of it, in the same request.
    virtual void begin_round() = 0;
    // The next flush that reads registers carries `rounds` more copies of its steps and reads in
    // the same request, each after checks that end the request unless every (register AND mask)
    // equals its value, then reads `after_last`. The copies' values answer the next flushes that
    // gather exactly the same steps and reads, without a request, and the last of them also
    // answers reads of `after_last` until the next write. A host that stops repeating at the
    // first round whose checks fail (or earlier, and then sends nothing else ahead) makes the
    // same writes as one that sends each round by itself.
    virtual void send_rounds_ahead(int rounds, std::vector<RegisterCheck> checks,
                                   std::vector<RegisterRange> after_last) = 0;

  protected:
    RegisterBatch() = default;
    RegisterBatch(const RegisterBatch&) = default;
    RegisterBatch& operator=(const RegisterBatch&) = default;
};

// The batch of `link` when it batches, else nothing.
inline RegisterBatch* register_batch(KOVALoader& link) {
    auto* batch = dynamic_cast<RegisterBatch*>(&link);
    return batch != nullptr && batch->batching() ? batch : nullptr;
}

}  // namespace orvex
