#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "chips/chip_list.h"
#include "link/chip_link.h"
#include "support/memory_link.h"

namespace orvex::testing {

// Registers in memory: a chip of `tables`' family with nothing burned, whose controller is
// always idle and reports no errors. Word n of the eFuse read area is BLOCK0's read word n.
inline std::shared_ptr<MemoryLink> memory_chip(const ChipDescription& tables) {
    auto link = std::make_shared<MemoryLink>();
    link->chip_name = tables.name;
    link->efuse_words_at = tables.blocks.BLOCKS.at(0).rd_addr;
    link->virtual_link = true;
    return link;
}

// The link a set under test is built on: forwards to `inner` and counts the register reads;
// the chip name, revision and security flags can be set by the test.
class TestLink : public ForwardingLink {
  public:
    TestLink(KovaPtr inner_, std::string name_)
        : ForwardingLink(std::move(inner_)), name(std::move(name_)) {}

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
    std::uint32_t read_efuse(int n) override {
        ++reads;
        return inner->read_efuse(n);
    }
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
    bool is_virtual() const override { return true; }
};

// A blank virtual chip of family `key` behind a TestLink.
std::shared_ptr<TestLink> blank_chip(std::string_view key);

// Writes `value` into field `name` of the chip's read registers, as if it had been burned. The
// field is looked up in every record list of the chip's definitions.
void burn_field(KOVALoader& link, std::string_view key, const std::string& name,
                std::uint64_t value);

}  // namespace orvex::testing
