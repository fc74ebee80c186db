#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "link/chip_link.h"
#include "link/protocol/client.h"
#include "link/protocol/messages.h"
#include "link/protocol/register_script.h"
#include "link/register_batch.h"
#include "link/script_queue.h"

namespace orvex {

class SerialPort;

// The link to a chip's loader over a serial port, speaking the orvex serial protocol
// (docs/serial-protocol.md). Over version 1, registers are read and written one request each;
// over version 2, writes, updates and waits are gathered and sent with the reads after them as
// one register script. Blocks of registers are read ahead in batched requests when the loader
// offers them.
class SerialLink : public KOVALoader, public RegisterBatch {
  public:
    // A link on `port` at `baud` to the chip `chip_name` (empty: whichever chip answers).
    // Nothing is opened until connect().
    SerialLink(std::string chip_name, std::string port, int baud);
    // A link that never touches a port (skip-connect).
    explicit SerialLink(std::string chip_name);
    ~SerialLink() override;

    std::string CHIP_NAME() const override;

    std::uint32_t read_reg(std::uint32_t addr) override;
    void write_reg(std::uint32_t addr, std::uint32_t value, std::uint32_t mask, int delay_us,
                   int delay_after_us) override;
    void update_reg(std::uint32_t addr, std::uint32_t mask, std::uint32_t value) override;
    void prefetch_regs(const std::vector<RegisterRange>& ranges) override;
    void forget_read_ahead() override { read_ahead_.clear(); }
    std::uint32_t read_efuse(int n) override;
    int get_crystal_freq() override;
    int get_chip_revision() override;
    SecurityInfo get_security_info() override;
    bool secure_download_mode() const override;

    // Opens the port, resets the chip with `mode`, synchronises (except "no-reset-no-sync")
    // and asks the chip who it is. Fails, with the port closed, when nothing answers or another
    // chip than the expected one does.
    void connect(const std::string& mode) override;
    bool sync_stub_detected() const override;
    // The stub form of this link; it takes the open port over.
    std::shared_ptr<KOVALoader> STUB_CLASS() override;
    bool is_stub() const { return stub_; }

    bool batching() const override;
    void queue_wait(std::uint32_t addr, std::uint32_t mask, std::uint32_t value, int reads_in_a_row,
                    std::chrono::microseconds limit, std::string timeout_message) override;
    void flush(const std::vector<RegisterRange>& then_read = {}) override;
    void begin_round() override;
    void send_rounds_ahead(int rounds, std::vector<RegisterCheck> checks,
                           std::vector<RegisterRange> after_last) override;

    bool has_port() const override;
    void close_port() override;
    std::string port_name() const override { return port_.value_or(""); }
    int baudrate() const override { return baud_; }
    int _get_pid() const override;

    // How long a request may go unanswered before the chip counts as gone, for every link
    // connected from now on (reconnects during a burn included).
    static void set_answer_deadline(std::chrono::milliseconds deadline);
    static std::chrono::milliseconds answer_deadline();

    // What went over the line so far.
    protocol::LinkCounters counters() const;

  private:
    struct Connection;

    const protocol::ChipIdentity& identity(const char* operation) const;
    protocol::ProtocolClient& client(const char* operation);
    bool sync();

    std::string chip_name_;
    std::optional<std::string> port_;
    int baud_ = KOVA_ROM_BAUD;
    bool stub_ = false;
    std::unique_ptr<Connection> connection_;
    std::optional<protocol::ChipIdentity> identity_;
    // The read runs of the registers of `ranges`, in address order, those known already left out
    // when `skip_known`.
    std::vector<protocol::ScriptStep> read_runs(const std::vector<RegisterRange>& ranges,
                                                bool skip_known) const;
    // Sends the steps of `queue`, then the read runs `reads`, as scripts that each fit in one
    // request, and keeps the values read.
    void send_scripts(const ScriptQueue& queue, const std::vector<protocol::ScriptStep>& reads);
    // Sends the steps of `queue` and the read runs `reads` with the rounds ahead asked for, as
    // one request; the rounds beyond the first wait in rounds_sent_.
    void send_with_rounds_ahead(const ScriptQueue& queue,
                                const std::vector<protocol::ScriptStep>& reads);
    // Answers a flush of `round` from the rounds sent ahead, when the next one is it; any other
    // flush drops them.
    bool take_round_sent(const std::vector<protocol::ScriptStep>& round);
    // Keeps the values `words` of the read runs among `steps`.
    void keep_read_values(const std::vector<protocol::ScriptStep>& steps,
                          const std::vector<std::uint32_t>& words, std::size_t first_word);
    // Sends one script and checks its answer's length against the reads before any stop.
    protocol::ScriptAnswer run_script(const std::vector<protocol::ScriptStep>& script);

    // The words scripts answered, as the loader remembers them; false while the loader may
    // remember one this side did not take (the next script then asks for all in full).
    protocol::AnswerMemory answer_memory_;
    bool answers_in_step_ = false;
    std::vector<protocol::ScriptStep> last_script_;  // the loader's script before the next
    // Registers read ahead and not written since.
    std::map<std::uint32_t, std::uint32_t> read_ahead_;
    // Accesses gathered for the next script (version 2).
    ScriptQueue queue_;
    // Copies asked for by send_rounds_ahead, the checks before each, and what is read after.
    int rounds_ahead_ = 0;
    std::vector<RegisterCheck> round_checks_;
    std::vector<RegisterRange> read_after_rounds_;
    // A round carried out ahead: its steps and reads, and what came of it.
    struct SentRound {
        std::vector<protocol::ScriptStep> steps;
        std::vector<std::uint32_t> words;
        std::optional<std::string> timeout_message;  // a wait of the round ran out
        // The last round: the reads after it, and their values.
        std::vector<protocol::ScriptStep> after;
        std::vector<std::uint32_t> after_words;
    };
    std::deque<SentRound> rounds_sent_;
};

// Finds which chip answers on `port` and gives its connected link.
KovaPtr detect_chip(const std::string& port, int baud, const std::string& mode);

}  // namespace orvex
