#pragma once

#include "chips/chip_list.h"
#include "efuse/chip_description.h"

namespace orvex::testing {

// The chip family of the test sets: a chip's tables under a name of its own, without the rules
// that some chips' operations follow.
inline const ChipDescription& test_chip() {
    static const ChipDescription chip = [] {
        ChipDescription plain = chip_description("sorvin");
        plain.key = "testchip";
        plain.name = "TESTCHIP";
        plain.operations = {};
        return plain;
    }();
    return chip;
}

}  // namespace orvex::testing
