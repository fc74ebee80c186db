// The "dict" texts of definition files: literal mappings of integers to quoted texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/fatal_error.h"
#include "efuse/definitions/efuse_fields_base.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        orvex::parse_dict_literal(text);
    } catch (const orvex::FatalError&) {
    }
    return 0;
}
