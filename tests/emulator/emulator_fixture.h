#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "efuse/emulator/emulate_efuse_controller_base.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"

namespace orvex::test {

namespace fs = std::filesystem;

using orvex::testing::ScratchDir;

// Small definition files holding just what the controller model needs: WR_DIS, RD_DIS, two
// BLOCK0 fields with write-protection bits of their own, and a field in a later block. Every
// chip gets one, so the controller model is tested apart from the shipped definitions.
class FixtureDefinitions {
  public:
    FixtureDefinitions() {
        write("lumet", lumet_fields());
        write("rostik", rostik_fields());
        for (const char* key : {"pellix", "quarn", "sorvin", "tamsk", "ulvar", "vesko", "wexa",
                                "ysolt", "zerret", "bramik", "cadrel", "cadrel_v3.0", "dovrin"}) {
            write(key, key_chip_fields());
        }
    }
    FixtureDefinitions(const FixtureDefinitions&) = delete;
    FixtureDefinitions& operator=(const FixtureDefinitions&) = delete;

    // BLOCK0 word 1 holds RD_DIS (bits 0-6), FLAG_A (bit 8, write-protected by WR_DIS bit 2)
    // and FLAG_B (bits 12-15, WR_DIS bit 3).
    static constexpr std::uint32_t FLAG_A = 1U << 8;
    static constexpr std::uint32_t FLAG_B = 0xFU << 12;
    static constexpr int FLAG_A_WR_DIS = 2;
    static constexpr int FLAG_B_WR_DIS = 3;

  private:
    static std::string entry(const std::string& name, int blk, int word, int pos, int len,
                             const std::string& type, const std::string& wr_dis,
                             const std::string& rd_dis) {
        return "  " + name + ": {show: y, blk: " + std::to_string(blk) +
               ", word: " + std::to_string(word) + ", pos: " + std::to_string(pos) +
               ", len: " + std::to_string(len) + ", type: '" + type + "', wr_dis: " + wr_dis +
               ", rd_dis: " + rd_dis + ", desc: test field, alt: '', dict: ''}\n";
    }
    static std::string block0_fields() {
        return "EFUSES:\n" + entry("WR_DIS", 0, 0, 0, 32, "uint:32", "null", "null") +
               entry("RD_DIS", 0, 1, 0, 7, "uint:7", "0", "null") +
               entry("FLAG_A", 0, 1, 8, 1, "bool", "2", "null") +
               entry("FLAG_B", 0, 1, 12, 4, "uint:4", "3", "null");
    }
    static std::string key_chip_fields() {
        return block0_fields() + entry("MAC", 1, 0, 0, 48, "bytes:6", "20", "null") +
               entry("USER_WORD", 3, 2, 0, 32, "uint:32", "4", "5");
    }
    static std::string rostik_fields() {
        return block0_fields() + entry("MAC", 1, 0, 0, 48, "bytes:6", "5", "null") +
               entry("BLOCK_KEY0", 3, 0, 0, 256, "bytes:32", "7", "'0 1'");
    }
    static std::string lumet_fields() {
        return block0_fields() + entry("BLOCK1", 1, 0, 0, 256, "bytes:32", "7", "0") +
               entry("USER_WORD", 3, 2, 0, 32, "uint:32", "4", "5");
    }
    void write(const std::string& name, const std::string& text) {
        dir_.write(name + ".yaml", text);
    }

    ScratchDir dir_;
    orvex::testing::ScopedEnv definitions_{"ORVEX_EFUSE_DEFS", dir_.path().string()};
};

// `n` bytes that differ from each other and from zero.
inline std::vector<std::uint8_t> pattern_bytes(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(seed + 7 * i + 1);
    return bytes;
}

// Drives a Reed-Solomon virtual controller as the host does: program buffer from its start,
// program command for `block`, read command.
inline void program_rs_block(EmulateEfuseControllerBase& ctrl, int block,
                             const std::vector<std::uint32_t>& words) {
    const auto& r = ctrl.REGS;
    for (std::size_t i = 0; i < words.size(); ++i)
        ctrl.write_reg(*r.EFUSE_PGM_DATA0_REG + 4 * static_cast<std::uint32_t>(i), words[i]);
    ctrl.write_reg(*r.EFUSE_CONF_REG, *r.EFUSE_WRITE_OP_CODE);
    ctrl.write_reg(*r.EFUSE_CMD_REG, *r.EFUSE_PGM_CMD | (static_cast<std::uint32_t>(block) << 2));
    ctrl.write_reg(*r.EFUSE_CONF_REG, *r.EFUSE_READ_OP_CODE);
    ctrl.write_reg(*r.EFUSE_CMD_REG, *r.EFUSE_READ_CMD);
}

inline std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace orvex::test
