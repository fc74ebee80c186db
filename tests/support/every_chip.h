#pragma once

#include <string_view>
#include <vector>

#include "chips/chip_list.h"

namespace orvex {

// The key of every chip family, from the one chip list and in its order.
inline std::vector<std::string_view> every_chip_key() {
    std::vector<std::string_view> keys;
    for (const ChipDescription* chip : chip_descriptions()) keys.push_back(chip->key);
    return keys;
}

}  // namespace orvex
