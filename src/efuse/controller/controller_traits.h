#pragma once

#include <span>
#include <string_view>

namespace orvex {

// How a Reed-Solomon controller's timing is set up before a burn.
enum class TimingSetup {
    none,                // nothing is written (the crystal may still be checked)
    common,              // DAC_NUM, DAC_CLK_DIV, PWR_ON_NUM, PWR_OFF_NUM with fixed values
    per_crystal_tables,  // every timing field from the register map's per-crystal tables
};

// A register field value that depends on the crystal frequency.
struct XtalValue {
    int xtal_mhz;
    unsigned value;
};

// The texts a chip logs when a read command cut the link to the chip.
struct RecoveryMessages {
    std::string_view cannot_reconnect;
    std::string_view burning_dis_download_mode;
    std::string_view dis_download_mode_enabled;
    std::string_view successful;
    std::string_view reconnected;
    std::string_view secure_download_enabled;
    std::string_view cannot_continue_in_secure_download;
    std::string_view enable_security_download_enabled;
};

extern const RecoveryMessages RECOVERY_MESSAGES;
// The same texts without final periods, as one chip family writes them.
extern const RecoveryMessages RECOVERY_MESSAGES_NO_PERIOD;

// What differs between the Reed-Solomon controllers beyond their register maps. A chip's table
// names only where it differs from these defaults.
struct ControllerTraits {
    // Accepted crystal frequencies in MHz; empty: the frequency is not checked.
    std::span<const int> accepted_xtal_mhz{};
    // Message for a crystal that is not accepted; "{f}" stands for the measured frequency.
    std::string_view xtal_message{};
    TimingSetup timing = TimingSetup::common;
    // EFUSE_TPGM_INACTIVE values written after the common fields (empty: not written).
    std::span<const XtalValue> tpgm_inactive{};

    std::string_view timeout_message = "Timed out waiting for eFuse controller command to complete";
    // Whether "Error(s) in BLOCK..." lines end with a period.
    bool error_line_period = true;
    const RecoveryMessages* recovery = &RECOVERY_MESSAGES;
};

}  // namespace orvex
