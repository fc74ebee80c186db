#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvex {

// The default baud rate of the chips' ROM bootloader.
inline constexpr int KOVA_ROM_BAUD = 115200;

// The product id of the chips' built-in USB-JTAG-serial bridge; a link on that bridge must be
// reconnected with "usb-reset".
inline constexpr int USB_JTAG_SERIAL_PID = 0x1001;

struct SecurityInfo {
    std::uint32_t flags = 0;
    int key_purposes_count = 0;
    std::uint32_t chip_id = 0;
    std::uint32_t api_version = 0;
};

// A run of consecutive 32-bit registers.
struct RegisterRange {
    std::uint32_t addr = 0;
    std::uint32_t words = 0;
};

// Flag bit of SecurityInfo::flags that is set when the chip runs in secure download mode.
inline constexpr std::uint32_t SECURITY_FLAG_SECURE_DOWNLOAD = 4;

// One link to one chip ("kova"): the serial link of the loader, or the virtual eFuse controller.
// Every register access of the program goes through this interface. An operation that gets no
// answer from the chip throws FatalError.
class KOVALoader {
  public:
    virtual ~KOVALoader() = default;

    // Display name of the chip, e.g. "SORVIN".
    virtual std::string CHIP_NAME() const = 0;

    virtual std::uint32_t read_reg(std::uint32_t addr) = 0;
    // Writes `value` under `mask`, then waits `delay_after_us` microseconds.
    virtual void write_reg(std::uint32_t addr, std::uint32_t value, std::uint32_t mask = 0xFFFFFFFF,
                           int delay_us = 0, int delay_after_us = 0) = 0;
    // The bits under `mask` take `value` shifted to the mask's lowest bit; other bits stay.
    virtual void update_reg(std::uint32_t addr, std::uint32_t mask, std::uint32_t value) = 0;
    // Reads these registers ahead, in as few requests as the link can, so that reads of them
    // are answered without asking the chip until the next write or update. A link without a
    // batched read does nothing here and reads each register when it is asked for.
    virtual void prefetch_regs(const std::vector<RegisterRange>& ranges) { (void)ranges; }
    // Forgets what was read ahead: the next reads ask the chip again (a check that the chip
    // behind the link is still the one it was).
    virtual void forget_read_ahead() {}
    // Word `n` of the eFuse read registers (classic chip).
    virtual std::uint32_t read_efuse(int n) = 0;

    virtual int get_crystal_freq() = 0;
    // major * 100 + minor
    virtual int get_chip_revision() = 0;
    virtual SecurityInfo get_security_info() = 0;
    virtual bool secure_download_mode() const = 0;

    // Resets the chip with `mode` ("default-reset", "usb-reset", "no-reset", "no-reset-no-sync")
    // and synchronises with its bootloader.
    virtual void connect(const std::string& mode) = 0;
    virtual bool sync_stub_detected() const { return false; }
    // The stub form of this link, made from it after sync_stub_detected(); nullptr when the link
    // has no stub form.
    virtual std::shared_ptr<KOVALoader> STUB_CLASS() { return nullptr; }

    // The serial port, when the link has one open.
    virtual bool has_port() const { return false; }
    virtual void close_port() {}
    virtual std::string port_name() const { return {}; }
    virtual int baudrate() const { return KOVA_ROM_BAUD; }
    virtual int _get_pid() const { return 0; }

    // True for the virtual eFuse controller, which has no port to close.
    virtual bool is_virtual() const { return false; }
};

using KovaPtr = std::shared_ptr<KOVALoader>;

}  // namespace orvex
