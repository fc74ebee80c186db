#pragma once

#include <string>
#include <vector>

#include "efuse/definitions/efuse_define_fields.h"

namespace orvex {

// Whole-block records of the key-purpose chips that go to KEYBLOCKS: BLOCK_USR_DATA, the key
// blocks BLOCK_KEY0.. (`key_blocks` of them) and BLOCK_SYS_DATA2.
std::vector<std::string> key_purpose_keyblock_names(int key_blocks);

// Calculated records several chips share.
CalcFieldRow calc_wafer_version_minor();  // from WAFER_VERSION_MINOR_HI and _LO
CalcFieldRow calc_mac_eui64();            // from MAC and MAC_EXT

}  // namespace orvex
