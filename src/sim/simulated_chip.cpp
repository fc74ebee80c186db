/*
 * Carries out a loader's requests on a virtual eFuse controller and tracks whether the chip still
 * answers. Reads and writes go to controller_, with counters and an optional trace kept beside
 * them, and after a read command check_link_fuses() may change state_ by what is burned. Nothing
 * here holds an answer back: the caller has to look at state() after a request and report syncs to
 * on_sync(), which after construction is the one way out of silent_until_sync.
 */
#include "sim/simulated_chip.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "chips/chip_list.h"
#include "efuse/emulator/virtual_controllers.h"
#include "efuse/registers/efuse_registers.h"
#include "link/chip_link.h"

namespace orvex::sim {
namespace {

std::string hex_word(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// Uses the file_size() that reports errors instead of throwing, as a missing file is a normal
// start. A size that cannot be read counts as new memory too.
bool new_memory(const SimOptions& options) {
    if (!options.efuse_file) return true;
    std::error_code error;
    const auto size = std::filesystem::file_size(*options.efuse_file, error);
    return error || size == 0;
}

}  // namespace

// Members are set in the order of their declaration, so new_memory_ looks at the file before the
// controller is given it and describes the file as it was found.
SimulatedChip::SimulatedChip(const SimOptions& options)
    : options_(options),
      new_memory_(new_memory(options)),
      controller_(make_virtual_controller(
          chip_description(options.chip),
          options.efuse_file ? std::optional<std::filesystem::path>(*options.efuse_file)
                             : std::nullopt,
          options.debug)),
      secure_download_(options.secure_download) {
    // A killed simulator keeps what it wrote, and it models no power loss: its saves need not
    // wait for the disk, which would cost every burn a few milliseconds no chip has.
    controller_->set_file_durability(VirtualEfuseFile::Durability::written);
    give_identity(*controller_, chip_description(options.chip), options.identity, new_memory_);
    // Attached after give_identity(), so blocks written for the identity are not reported to the
    // log. program_log_ is declared before controller_ and is therefore destroyed after it.
    if (options.program_log) {
        program_log_.emplace(*options.program_log);
        program_log_->watch(*controller_);
    }
    if (options.write_trace) {
        // Opening the trace empties a file left by an earlier run.
        write_trace_ = std::make_unique<std::ofstream>(*options.write_trace);
        if (!*write_trace_) throw std::runtime_error("Cannot write " + *options.write_trace);
    }
    if (options.refuse) state_ = LineState::silent;
    // A chip whose file already holds the burned fuses starts as that burn left it.
    check_link_fuses();
    // At the start there is no link to drop, so no sync is needed first. A chip that is silent for
    // good stays so.
    if (state_ == LineState::silent_until_sync) state_ = LineState::answering;
}

bool SimulatedChip::field_set(const char* name) {
    try {
        return controller_->read_field(name).as_uint() != 0;
    } catch (const std::exception&) {
        return false;  // the chip has no such field
    }
}

// The link drops only when secure_download_ changes from false to true, so later read commands do
// not drop it again. A silent chip is not brought back to waiting for a sync.
void SimulatedChip::check_link_fuses() {
    if (options_.stop_after_dis_download && field_set("DIS_DOWNLOAD_MODE")) {
        state_ = LineState::silent;
    }
    if (options_.secure_after_enable && !secure_download_ &&
        field_set("ENABLE_SECURITY_DOWNLOAD")) {
        secure_download_ = true;
        if (state_ == LineState::answering) state_ = LineState::silent_until_sync;
    }
}

void SimulatedChip::on_sync() {
    if (state_ == LineState::silent_until_sync) state_ = LineState::answering;
}

protocol::ChipIdentity SimulatedChip::identity() {
    protocol::ChipIdentity id;
    id.chip_name = controller_->CHIP_NAME();
    const int revision = controller_->get_chip_revision();
    // The revision is one number, major times 100 plus minor: 301 gives major 3 and minor 1.
    id.major = static_cast<std::uint8_t>(revision / 100);
    id.minor = static_cast<std::uint8_t>(revision % 100);
    id.crystal_mhz = static_cast<std::uint16_t>(controller_->get_crystal_freq());
    try {
        const SecurityInfo info = controller_->get_security_info();
        id.has_security_info = true;
        id.security_flags = info.flags;
        id.key_purposes = static_cast<std::uint32_t>(info.key_purposes_count);
        id.chip_id = info.chip_id;
        id.api_version = info.api_version;
    } catch (const std::exception&) {
        id.has_security_info = false;
    }
    // In secure download mode the security info is reported even if the controller gave none. The
    // flag is added to the others, which keep their values.
    if (secure_download_) {
        id.has_security_info = true;
        id.security_flags |= SECURITY_FLAG_SECURE_DOWNLOAD;
    }
    id.usb_pid = options_.usb_jtag_serial ? USB_JTAG_SERIAL_PID : 0;
    id.stub_running = options_.stub;
    id.max_batch_words = options_.no_batch ? 0 : 256;
    return id;
}

std::uint32_t SimulatedChip::read_reg(std::uint32_t addr) {
    // A set, so reading one address ten times still counts as 4 bytes in data_bytes().
    registers_read_.insert(addr);
    return controller_->read_reg(addr);
}

void SimulatedChip::write_reg(const protocol::WriteRegRequest& r) {
    // Counted before the limits are tested, so the write that stops the chip is included. With
    // stop_after_writes at 3, two writes are done and the third sets the state and throws, leaving
    // writes_ at 3 and writes_done_ at 2. The link loss compares for equality instead, so after a
    // new sync the repeated write has the next number and goes through.
    ++writes_;
    if (options_.stop_after_writes && writes_ >= *options_.stop_after_writes) {
        state_ = LineState::silent;
        throw std::runtime_error("the chip stopped answering");
    }
    if (options_.lose_link_at_write && writes_ == *options_.lose_link_at_write) {
        state_ = LineState::silent_until_sync;
        throw std::runtime_error("the chip dropped the link");
    }
    pause(std::chrono::microseconds(r.delay_before_us));
    controller_->write_reg(r.addr, r.value, r.mask, 0, 0);
    ++writes_done_;
    // Each line is flushed, so the trace can be followed while the simulator runs.
    if (write_trace_) {
        *write_trace_ << "write " << hex_word(r.addr) << " " << hex_word(r.value) << " "
                      << hex_word(r.mask) << std::endl;
    }
    pause(std::chrono::microseconds(r.delay_after_us));
    // The chip acts on what is burned when its controller reloads the eFuses: at the read
    // command.
    if (controller_->is_read_command(r.addr, r.value)) check_link_fuses();
}

// Leaves writes_ alone, so updates do not count towards the write limits, though they do count in
// data_bytes(). The trace line has the mask before the value, the other way round than for a
// write.
void SimulatedChip::update_reg(const protocol::UpdateRegRequest& r) {
    controller_->update_reg(r.addr, r.mask, r.value);
    ++writes_done_;
    if (write_trace_) {
        *write_trace_ << "update " << hex_word(r.addr) << " " << hex_word(r.mask) << " "
                      << hex_word(r.value) << std::endl;
    }
}

void SimulatedChip::pause(std::chrono::microseconds time) {
    paused_ += time;
    std::this_thread::sleep_for(time);
}

std::uint32_t SimulatedChip::read_efuse(std::uint16_t word) {
    // Bit 32 lies above any register address: eFuse word 5 is kept as 0x100000005 and register
    // address 5 as 0x5.
    registers_read_.insert((std::uint64_t{1} << 32) | word);  // apart from register addresses
    return controller_->read_efuse(word);
}

}  // namespace orvex::sim
