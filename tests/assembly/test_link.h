#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "chips/chip_list.h"
#include "link/chip_link.h"

namespace orvex::testing {

// Registers in memory: a chip with nothing burned whose controller is always idle and reports no
// errors. Word n of the eFuse read area is BLOCK0's read word n.
class MemoryLink : public KOVALoader {
  public:
    explicit MemoryLink(const ChipDescription& tables)
        : name_(tables.name), block0_(tables.blocks.BLOCKS.at(0).rd_addr) {}

    std::map<std::uint32_t, std::uint32_t> mem;

    std::string CHIP_NAME() const override { return name_; }
    std::uint32_t read_reg(std::uint32_t addr) override { return mem[addr]; }
    void write_reg(std::uint32_t addr, std::uint32_t value, std::uint32_t mask, int, int) override {
        mem[addr] = value & mask;
    }
    void update_reg(std::uint32_t addr, std::uint32_t mask, std::uint32_t value) override {
        mem[addr] |= value & mask;
    }
    std::uint32_t read_efuse(int n) override { return read_reg(block0_ + 4 * n); }
    int get_crystal_freq() override { return 40; }
    int get_chip_revision() override { return 0; }
    SecurityInfo get_security_info() override { return {}; }
    bool secure_download_mode() const override { return false; }
    void connect(const std::string&) override {}
    bool is_virtual() const override { return true; }

  private:
    std::string name_;
    std::uint32_t block0_;
};

// The link a set under test is built on: forwards to `inner` and counts the register reads;
// the chip name, revision and security flags can be set by the test.
class TestLink : public KOVALoader {
  public:
    TestLink(KovaPtr inner_, std::string name_)
        : inner(std::move(inner_)), name(std::move(name_)) {}

    KovaPtr inner;
    std::string name;
    int revision = 0;
    std::uint32_t security_flags = 0;
    int reads = 0;
    int revision_calls = 0;
    int security_calls = 0;

    std::string CHIP_NAME() const override { return name; }
    std::uint32_t read_reg(std::uint32_t addr) override {
        ++reads;
        return inner->read_reg(addr);
    }
    void write_reg(std::uint32_t addr, std::uint32_t value, std::uint32_t mask, int delay_us,
                   int delay_after_us) override {
        inner->write_reg(addr, value, mask, delay_us, delay_after_us);
    }
    void update_reg(std::uint32_t addr, std::uint32_t mask, std::uint32_t value) override {
        inner->update_reg(addr, mask, value);
    }
    std::uint32_t read_efuse(int n) override {
        ++reads;
        return inner->read_efuse(n);
    }
    int get_crystal_freq() override { return inner->get_crystal_freq(); }
    int get_chip_revision() override {
        ++revision_calls;
        return revision;
    }
    SecurityInfo get_security_info() override {
        ++security_calls;
        SecurityInfo info;
        info.flags = security_flags;
        return info;
    }
    bool secure_download_mode() const override { return false; }
    void connect(const std::string& mode) override { inner->connect(mode); }
    bool is_virtual() const override { return true; }
};

// A blank virtual chip of family `key` behind a TestLink.
std::shared_ptr<TestLink> blank_chip(std::string_view key);

// Writes `value` into field `name` of the chip's read registers, as if it had been burned. The
// field is looked up in every record list of the chip's definitions.
void burn_field(KOVALoader& link, std::string_view key, const std::string& name,
                std::uint64_t value);

}  // namespace orvex::testing
