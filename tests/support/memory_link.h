#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/chip_link.h"

// The fake chip links of the tests, one family: MemoryLink (registers in memory) and
// ForwardingLink (hands everything to another link), and the doubles made from them that tests
// of several folders share. Each keeps the link contract of link/chip_link.h, so that a test
// double never teaches the code under test a behaviour no real link has.
namespace orvex::testing {

// The register a write leaves: the bits under `mask` take `value`, the others stay.
inline std::uint32_t written(std::uint32_t old, std::uint32_t value, std::uint32_t mask) {
    return (old & ~mask) | (value & mask);
}

// The register an update leaves: the bits under `mask` take `value` shifted to the mask's lowest
// set bit, the others stay.
inline std::uint32_t updated(std::uint32_t old, std::uint32_t mask, std::uint32_t value) {
    if (mask == 0) return old;
    return (old & ~mask) | ((value << __builtin_ctz(mask)) & mask);
}

// Registers in memory, all zero until written. Word n of the eFuse read area is the register at
// `efuse_words_at + 4 * n`. The chip's identity is plain data that a test sets.
class MemoryLink : public KOVALoader {
  public:
    std::map<std::uint32_t, std::uint32_t> mem;
    std::string chip_name = "TESTCHIP";
    std::uint32_t efuse_words_at = 0x1000;
    int crystal_mhz = 40;
    int revision = 0;
    SecurityInfo security{};
    bool virtual_link = false;

    std::string CHIP_NAME() const override { return chip_name; }
    std::uint32_t read_reg(std::uint32_t addr) override { return mem[addr]; }
    void write_reg(std::uint32_t addr, std::uint32_t value, std::uint32_t mask, int, int) override {
        mem[addr] = written(mem[addr], value, mask);
    }
    void update_reg(std::uint32_t addr, std::uint32_t mask, std::uint32_t value) override {
        mem[addr] = updated(mem[addr], mask, value);
    }
    std::uint32_t read_efuse(int n) override {
        return read_reg(efuse_words_at + 4 * static_cast<std::uint32_t>(n));
    }
    int get_crystal_freq() override { return crystal_mhz; }
    int get_chip_revision() override { return revision; }
    SecurityInfo get_security_info() override { return security; }
    bool secure_download_mode() const override {
        return (security.flags & SECURITY_FLAG_SECURE_DOWNLOAD) != 0;
    }
    void connect(const std::string&) override {}
    bool is_virtual() const override { return virtual_link; }
};

// Hands every question to `inner`; a test double overrides only what it watches or changes.
class ForwardingLink : public KOVALoader {
  public:
    explicit ForwardingLink(KovaPtr inner) : inner(std::move(inner)) {}

    KovaPtr inner;

    std::string CHIP_NAME() const override { return inner->CHIP_NAME(); }
    std::uint32_t read_reg(std::uint32_t addr) override { return inner->read_reg(addr); }
    void write_reg(std::uint32_t addr, std::uint32_t value, std::uint32_t mask, int delay_us,
                   int delay_after_us) override {
        inner->write_reg(addr, value, mask, delay_us, delay_after_us);
    }
    void update_reg(std::uint32_t addr, std::uint32_t mask, std::uint32_t value) override {
        inner->update_reg(addr, mask, value);
    }
    void prefetch_regs(const std::vector<RegisterRange>& ranges) override {
        inner->prefetch_regs(ranges);
    }
    void forget_read_ahead() override { inner->forget_read_ahead(); }
    std::uint32_t read_efuse(int n) override { return inner->read_efuse(n); }
    int get_crystal_freq() override { return inner->get_crystal_freq(); }
    int get_chip_revision() override { return inner->get_chip_revision(); }
    SecurityInfo get_security_info() override { return inner->get_security_info(); }
    bool secure_download_mode() const override { return inner->secure_download_mode(); }
    void connect(const std::string& mode) override { inner->connect(mode); }
    bool is_virtual() const override { return inner->is_virtual(); }
};

// One register access seen by the fake link.
struct RegAccess {
    char op;  // 'r' read, 'w' write, 'u' field update
    std::uint32_t addr;
    std::uint32_t value;
    bool operator==(const RegAccess&) const = default;
};

// A chip link that answers from a memory map and records every register access.
class FakeLink : public MemoryLink {
  public:
    std::vector<RegAccess> accesses;
    int pid = 0;
    bool port_closed = false;

    std::uint32_t read_reg(std::uint32_t addr) override {
        std::uint32_t v = MemoryLink::read_reg(addr);
        accesses.push_back({'r', addr, v});
        return v;
    }
    void write_reg(std::uint32_t addr, std::uint32_t value, std::uint32_t mask, int delay_us,
                   int delay_after_us) override {
        MemoryLink::write_reg(addr, value, mask, delay_us, delay_after_us);
        accesses.push_back({'w', addr, value});
    }
    void update_reg(std::uint32_t addr, std::uint32_t mask, std::uint32_t value) override {
        MemoryLink::update_reg(addr, mask, value);
        accesses.push_back({'u', addr, value});
    }
    bool has_port() const override { return true; }
    void close_port() override { port_closed = true; }
    std::string port_name() const override { return "/dev/ttyFAKE0"; }
    int baudrate() const override { return 460800; }
    int _get_pid() const override { return pid; }

    std::vector<RegAccess> writes() const {
        std::vector<RegAccess> out;
        for (const auto& a : accesses) {
            if (a.op == 'w') out.push_back(a);
        }
        return out;
    }
};

// A chip link that answers register reads from a map and counts them.
class CountingMemoryLink : public MemoryLink {
  public:
    std::map<std::uint32_t, int> reads;

    std::uint32_t read_reg(std::uint32_t addr) override {
        ++reads[addr];
        return MemoryLink::read_reg(addr);
    }
    // The eFuse read words are not counted.
    std::uint32_t read_efuse(int n) override { return mem[efuse_words_at + 4 * n]; }
};

// A link with a port that records whether it was closed; its registers start at 0. A chip in
// secure download mode refuses to have its eFuses read.
class PortLink : public MemoryLink {
  public:
    explicit PortLink(std::string name, bool is_virtual = false, bool secure_download = false) {
        chip_name = std::move(name);
        virtual_link = is_virtual;
        if (secure_download) security.flags |= SECURITY_FLAG_SECURE_DOWNLOAD;
    }

    bool has_port() const override { return !virtual_link && open_; }
    void close_port() override { open_ = false; }

    bool closed() const { return !open_; }

  private:
    bool open_ = true;
};

}  // namespace orvex::testing
