/*
 * Decodes three revision flags by packing them into one number.
 */
#include "efuse/fields/combined_value.h"

namespace orvex {

std::uint64_t classic_wafer_major(bool rev1, bool rev2, bool apb_date_bit) {
    const unsigned combined = (apb_date_bit ? 4U : 0U) | (rev2 ? 2U : 0U) | (rev1 ? 1U : 0U);
    // rev2 without rev1 packs to 2, which falls to version 0.
    switch (combined) {
        case 1:
            return 1;
        case 3:
            return 2;
        case 7:
            return 3;
        default:
            return 0;
    }
}

}  // namespace orvex
