/*
 * Supplies names and calculated records that chip loaders put into their FieldSortingRules, so
 * that chips sharing them use one definition.
 */
#include "efuse/definitions/common_field_rules.h"

namespace orvex {

std::vector<std::string> key_purpose_keyblock_names(int key_blocks) {
    std::vector<std::string> names{"BLOCK_USR_DATA"};
    // A count of 2 gives BLOCK_USR_DATA, BLOCK_KEY0, BLOCK_KEY1 and BLOCK_SYS_DATA2; a count of 0
    // leaves just the first and the last.
    for (int k = 0; k < key_blocks; ++k) names.push_back("BLOCK_KEY" + std::to_string(k));
    names.push_back("BLOCK_SYS_DATA2");
    return names;
}

CalcFieldRow calc_wafer_version_minor() {
    return {"WAFER_VERSION_MINOR",
            0,
            4,
            "uint",
            "identity",
            "wafer",
            "calc WAFER VERSION MINOR = WAFER_VERSION_MINOR_HI << 3 + WAFER_VERSION_MINOR_LO "
            "(read only)"};
}

CalcFieldRow calc_mac_eui64() {
    return {"MAC_EUI64",
            1,
            64,
            "bytes",
            "MAC",
            "mac",
            "calc MAC_EUI64 = MAC[0]:MAC[1]:MAC[2]:MAC_EXT[0]:MAC_EXT[1]:MAC[3]:MAC[4]:MAC[5]"};
}

}  // namespace orvex
