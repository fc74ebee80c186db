#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "link/chip_link.h"
#include "support/memory_link.h"

namespace orvex::test {

// One register access seen by the scripted link.
struct Access {
    enum Kind { read, write, update, read_efuse };
    Kind kind;
    std::uint32_t addr;  // the word number for read_efuse
    std::uint32_t value = 0;
    std::uint32_t mask = 0xFFFFFFFF;
    int delay_after_us = 0;

    friend bool operator==(const Access&, const Access&) = default;
};

inline void PrintTo(const Access& a, std::ostream* os) {
    static const char* const kinds[] = {"read", "write", "update", "read_efuse"};
    *os << kinds[a.kind] << std::hex << " @0x" << a.addr << " value=0x" << a.value << " mask=0x"
        << a.mask << std::dec << " delay_after=" << a.delay_after_us;
}

inline Access write_of(std::uint32_t addr, std::uint32_t value, int delay_after_us = 0) {
    return {Access::write, addr, value, 0xFFFFFFFF, delay_after_us};
}
inline Access update_of(std::uint32_t addr, std::uint32_t mask, std::uint32_t value) {
    return {Access::update, addr, value, mask, 0};
}

// A chip link that records every register access and answers reads from a script: the values
// queued for an address are returned one by one, after that the register's current content.
class ScriptedLink : public testing::MemoryLink {
  public:
    std::vector<Access> accesses;
    std::map<std::uint32_t, std::deque<std::uint32_t>> script;
    std::map<int, std::uint32_t> efuse_words;
    // Registers the controller clears itself at once (command registers): writes are recorded
    // but do not stick.
    std::set<std::uint32_t> self_clearing;
    int crystal_queries = 0;
    bool secure_download = false;
    // Runs after a write is recorded; a test can make the chip stop answering here.
    std::function<void(std::uint32_t addr, std::uint32_t value)> on_write;

    ScriptedLink() { chip_name = "SCRIPTED"; }

    std::uint32_t read_reg(std::uint32_t addr) override {
        accesses.push_back({Access::read, addr});
        auto queued = script.find(addr);
        if (queued != script.end() && !queued->second.empty()) {
            const std::uint32_t value = queued->second.front();
            queued->second.pop_front();
            return value;
        }
        return mem[addr];
    }

    void write_reg(std::uint32_t addr, std::uint32_t value, std::uint32_t mask, int /*delay_us*/,
                   int delay_after_us) override {
        accesses.push_back({Access::write, addr, value, mask, delay_after_us});
        if (self_clearing.count(addr) == 0) {
            mem[addr] = testing::written(mem[addr], value, mask);
        }
        if (on_write) {
            on_write(addr, value);
        }
    }

    void update_reg(std::uint32_t addr, std::uint32_t mask, std::uint32_t value) override {
        accesses.push_back({Access::update, addr, value, mask});
        mem[addr] = testing::updated(mem[addr], mask, value);
    }

    std::uint32_t read_efuse(int n) override {
        accesses.push_back({Access::read_efuse, static_cast<std::uint32_t>(n)});
        return efuse_words[n];
    }

    int get_crystal_freq() override {
        ++crystal_queries;
        return crystal_mhz;
    }
    bool secure_download_mode() const override { return secure_download; }

    // The accesses that change registers (writes and field updates), in order.
    std::vector<Access> changes() const {
        std::vector<Access> result;
        for (const Access& a : accesses) {
            if (a.kind == Access::write || a.kind == Access::update) {
                result.push_back(a);
            }
        }
        return result;
    }

    int reads_of(std::uint32_t addr) const {
        int n = 0;
        for (const Access& a : accesses) {
            n += a.kind == Access::read && a.addr == addr ? 1 : 0;
        }
        return n;
    }
};

}  // namespace orvex::test
