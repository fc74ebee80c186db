#pragma once

#include <optional>
#include <string>

#include "link/chip_link.h"

namespace orvex {

// The serial link to one chip family, named by its display name. This build has no serial
// protocol: the link can be created (without touching any port, as help output needs), but
// connecting or any register access fails with a FatalError that says so.
class SerialLink : public KOVALoader {
  public:
    // A link on `port` at `baud`; nothing is opened until connect().
    SerialLink(std::string chip_name, std::string port, int baud);
    // A link that never touches a port (skip-connect).
    explicit SerialLink(std::string chip_name);

    std::string CHIP_NAME() const override { return chip_name_; }

    std::uint32_t read_reg(std::uint32_t addr) override;
    void write_reg(std::uint32_t addr, std::uint32_t value, std::uint32_t mask, int delay_us,
                   int delay_after_us) override;
    void update_reg(std::uint32_t addr, std::uint32_t mask, std::uint32_t value) override;
    std::uint32_t read_efuse(int n) override;
    int get_crystal_freq() override;
    int get_chip_revision() override;
    SecurityInfo get_security_info() override;
    bool secure_download_mode() const override { return false; }

    void connect(const std::string& mode) override;

    bool has_port() const override { return false; }
    std::string port_name() const override { return port_.value_or(""); }
    int baudrate() const override { return baud_; }

  private:
    [[noreturn]] void fail_not_connected(const std::string& operation) const;

    std::string chip_name_;
    std::optional<std::string> port_;
    int baud_ = KOVA_ROM_BAUD;
};

// Finds which chip answers on `port` and gives its connected link.
KovaPtr detect_chip(const std::string& port, int baud, const std::string& mode);

}  // namespace orvex
