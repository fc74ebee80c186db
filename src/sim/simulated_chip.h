#pragma once

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <set>

#include "efuse/emulator/emulate_efuse_controller_base.h"
#include "link/protocol/loader_session.h"
#include "sim/program_log.h"
#include "sim/sim_options.h"

namespace orvex::sim {

// Whether the chip answers.
enum class LineState {
    answering,
    silent_until_sync,  // dropped the link; a new sync finds it again
    silent,             // answers nothing any more
};

// A chip's loader in front of the chip's virtual eFuse controller, with the consequences of
// burns that change the link (download mode disabled, secure download mode enabled).
class SimulatedChip : public protocol::LoaderBackend {
  public:
    explicit SimulatedChip(const SimOptions& options);

    protocol::ChipIdentity identity() override;
    std::uint32_t read_reg(std::uint32_t addr) override;
    void write_reg(const protocol::WriteRegRequest& request) override;
    void update_reg(const protocol::UpdateRegRequest& request) override;
    std::uint32_t read_efuse(std::uint16_t word) override;
    void pause(std::chrono::microseconds time) override;

    LineState state() const { return state_; }
    // The register bytes a run had to move: 4 per distinct register read, 4 per write.
    std::uint64_t data_bytes() const { return 4 * (registers_read_.size() + writes_done_); }
    // The register writes the chip was asked for, the one it stopped at included.
    std::uint64_t register_writes() const { return writes_; }
    // The pauses requests asked for, a write's delays included.
    std::chrono::microseconds paused() const { return paused_; }
    // A sync arrived: a chip that only dropped the link answers again.
    void on_sync();

  private:
    // Applies what the burned eFuses say about the link.
    void check_link_fuses();
    bool field_set(const char* name);

    const SimOptions& options_;
    const bool new_memory_;  // no eFuse file yet, or an empty one: a board that is new
    std::optional<ProgramLog> program_log_;
    std::shared_ptr<EmulateEfuseControllerBase> controller_;
    LineState state_ = LineState::answering;
    bool secure_download_ = false;
    std::uint64_t writes_ = 0;
    std::uint64_t writes_done_ = 0;
    std::chrono::microseconds paused_{0};
    std::set<std::uint64_t> registers_read_;
    std::unique_ptr<std::ofstream> write_trace_;
};

}  // namespace orvex::sim
