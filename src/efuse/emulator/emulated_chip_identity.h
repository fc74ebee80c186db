#pragma once

#include <optional>
#include <string>

namespace orvex {

// What a virtual chip answers about itself; part of each chip description, which names only
// where it differs from these defaults.
struct EmulatedChipIdentity {
    int major_version = 0;
    int minor_version = 0;
    int crystal_mhz = 40;
    // False for a chip whose link has no security-info operation.
    bool has_security_info = true;
    // Definition file revision matching the emulated chip revision (a file such as "<key>_v3.0"),
    // so that per-field protection uses the layout the eFuse set sees.
    std::optional<std::string> definitions_revision{};
};

}  // namespace orvex
