// The value checker: a value text for a field, as typed after burn-efuse, through the field's
// format check, CheckArgValue (integers with their prefixes, bytes in hexadecimal, MAC addresses)
// and the conversion to the field's bits; the integer and MAC parsers are also called directly.
// The first byte picks the field (and the MAC rules); the rest is the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "connect/efuse_interface.h"
#include "core/fatal_error.h"
#include "efuse/fields/mac_address.h"
#include "efuse/integer_text.h"
#include "efuse/model/check_arg_value.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"

namespace {

// One field of each kind the checker treats differently.
constexpr const char* FIELDS[] = {
    "DIS_ICACHE",            // bool
    "WDT_BOOT_TIMEOUT_SEL",  // uint:2 with display texts
    "SPI_BOOT_CRYPT_CNT",    // bit counter
    "KEY_PURPOSE_0",         // key purpose
    "OPTIONAL_UNIQUE_ID",    // bytes:16
    "BLOCK_USR_DATA",        // bytes:32
    "CUSTOM_MAC",            // MAC
    "BLK_VERSION_MINOR",     // uint
};

orvex::KovaEfusesBase* efuses() {
    static std::unique_ptr<orvex::BaseCommands> commands = [] {
        return orvex::init_commands({.chip = "sorvin", .virt = true});
    }();
    return commands->efuses.get();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The definition files of the source tree, unless the run names others.
    ::setenv("ORVEX_EFUSE_DEFS", ORVEX_SOURCE_DIR "/efuse_defs", 0);
    efuses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const char* name = FIELDS[data[0] % (sizeof FIELDS / sizeof FIELDS[0])];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        orvex::parse_integer_value(text);
    } catch (const orvex::FatalError&) {
    }
    try {
        orvex::MacInputRules rules;
        rules.length = data[0] & 0x10 ? 8 : 6;
        rules.cut_at_blank_first = data[0] & 0x20;
        rules.drop_after_blank = data[0] & 0x40;
        rules.require_unicast = data[0] & 0x80;
        orvex::parse_mac_address(text, rules);
    } catch (const orvex::FatalError&) {
    }
    try {
        orvex::KovaEfusesBase& set = *efuses();
        const orvex::EfuseValue value = orvex::CheckArgValue(set, name)(text);
        set[name].convert_to_bitstring(value);
    } catch (const orvex::FatalError&) {
    }
    return 0;
}
