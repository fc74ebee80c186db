#include "link/protocol/cobs.h"

namespace orvex::protocol {

std::vector<std::uint8_t> cobs_encode(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out;
    out.reserve(data.size() + data.size() / 254 + 2);
    std::size_t code_at = out.size();
    out.push_back(0);  // the code byte of the current run, filled in when the run ends
    std::uint8_t code = 1;
    for (std::uint8_t byte : data) {
        if (byte != 0) {
            out.push_back(byte);
            ++code;
        }
        if (byte == 0 || code == 0xFF) {
            out[code_at] = code;
            code_at = out.size();
            out.push_back(0);
            code = 1;
        }
    }
    out[code_at] = code;
    return out;
}

std::optional<std::vector<std::uint8_t>> cobs_decode(std::span<const std::uint8_t> stuffed) {
    std::vector<std::uint8_t> out;
    out.reserve(stuffed.size());
    std::size_t i = 0;
    while (i < stuffed.size()) {
        const std::uint8_t code = stuffed[i];
        if (code == 0 || i + code > stuffed.size()) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < code; ++k) {
            if (stuffed[i + k] == 0) {
                return std::nullopt;
            }
            out.push_back(stuffed[i + k]);
        }
        i += code;
        // A run shorter than the maximum stood for a zero, except at the very end.
        if (code != 0xFF && i < stuffed.size()) {
            out.push_back(0);
        }
    }
    return out;
}

}  // namespace orvex::protocol
