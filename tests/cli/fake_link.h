#pragma once

#include <string>

#include "link/chip_link.h"

namespace orvex::testing {

// A link with a port that only records whether it was closed; registers read as 0. A chip in
// secure download mode refuses to have its eFuses read.
class PortLink : public KOVALoader {
  public:
    explicit PortLink(std::string chip_name, bool is_virtual = false, bool secure_download = false)
        : chip_name_(std::move(chip_name)),
          virtual_(is_virtual),
          secure_download_(secure_download) {}

    std::string CHIP_NAME() const override { return chip_name_; }
    std::uint32_t read_reg(std::uint32_t) override { return 0; }
    void write_reg(std::uint32_t, std::uint32_t, std::uint32_t, int, int) override {}
    void update_reg(std::uint32_t, std::uint32_t, std::uint32_t) override {}
    std::uint32_t read_efuse(int) override { return 0; }
    int get_crystal_freq() override { return 40; }
    int get_chip_revision() override { return 0; }
    SecurityInfo get_security_info() override {
        SecurityInfo info{};
        if (secure_download_) {
            info.flags |= SECURITY_FLAG_SECURE_DOWNLOAD;
        }
        return info;
    }
    bool secure_download_mode() const override { return secure_download_; }
    void connect(const std::string&) override {}
    bool has_port() const override { return !virtual_ && open_; }
    void close_port() override { open_ = false; }
    bool is_virtual() const override { return virtual_; }

    bool closed() const { return !open_; }

  private:
    std::string chip_name_;
    bool virtual_;
    bool secure_download_;
    bool open_ = true;
};

}  // namespace orvex::testing
