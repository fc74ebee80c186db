#include "efuse/coding/reed_solomon.h"

#include <algorithm>
#include <memory>
#include <string>

extern "C" {
#include <fec.h>
}

#include "core/fatal_error.h"
#include "efuse/coding/words.h"

namespace orvex::coding {

namespace {

constexpr int SYMBOL_BITS = 8;
constexpr int FIELD_POLYNOMIAL = 0x11D;
constexpr int FIRST_ROOT = 0;  // generator roots alpha^0 .. alpha^11
constexpr int PRIMITIVE = 1;
// A shortened code: the 255-symbol code with 255 - 44 leading zero symbols left out.
constexpr int PAD = 255 - static_cast<int>(RS_CODEWORD_BYTES);

// The codec's tables are only read after creation, so one instance serves every thread. It is
// never freed: it lives as long as the process.
void* codec() {
    static void* const instance = [] {
        void* created = init_rs_char(SYMBOL_BITS, FIELD_POLYNOMIAL, FIRST_ROOT, PRIMITIVE,
                                     static_cast<int>(RS_CHECK_BYTES), PAD);
        if (created == nullptr) throw FatalError("Cannot set up the Reed-Solomon codec");
        return created;
    }();
    return instance;
}

}  // namespace

RsCheckBytes rs_check_bytes(std::span<const std::uint8_t, RS_DATA_BYTES> data) {
    std::array<std::uint8_t, RS_DATA_BYTES> message;
    std::copy(data.begin(), data.end(), message.begin());
    RsCheckBytes check{};
    void* const rs = codec();
    encode_rs_char(rs, message.data(), check.data());
    return check;
}

std::vector<std::uint32_t> rs_encode_block(std::span<const std::uint8_t> data) {
    if (data.size() > RS_DATA_BYTES) {
        throw FatalError("Reed-Solomon coding takes at most " + std::to_string(RS_DATA_BYTES) +
                         " bytes, got " + std::to_string(data.size()));
    }
    std::array<std::uint8_t, RS_CODEWORD_BYTES> codeword{};
    std::copy(data.begin(), data.end(), codeword.begin());
    const RsCheckBytes check = rs_check_bytes(std::span(codeword).first<RS_DATA_BYTES>());
    std::copy(check.begin(), check.end(), codeword.begin() + RS_DATA_BYTES);
    return bytes_to_words(codeword);
}

bool rs_codeword_matches(std::span<const std::uint8_t> codeword) {
    if (codeword.size() != RS_CODEWORD_BYTES) return false;
    const RsCheckBytes check = rs_check_bytes(codeword.first<RS_DATA_BYTES>());
    return std::equal(check.begin(), check.end(), codeword.begin() + RS_DATA_BYTES);
}

std::vector<std::uint8_t> rs_verify_and_strip(std::span<const std::uint8_t> codeword) {
    if (!rs_codeword_matches(codeword)) throw FatalError("Error in coding scheme data");
    return {codeword.begin(), codeword.begin() + RS_DATA_BYTES};
}

RsCorrection rs_correct(std::span<std::uint8_t, RS_CODEWORD_BYTES> codeword) {
    std::array<std::uint8_t, RS_CODEWORD_BYTES> work;
    std::copy(codeword.begin(), codeword.end(), work.begin());
    void* const rs = codec();
    const int corrected = decode_rs_char(rs, work.data(), nullptr, 0);
    // The decoder can "succeed" on a word far from any codeword; only accept a consistent result.
    if (corrected < 0 || !rs_codeword_matches(work)) return {};
    std::copy(work.begin(), work.end(), codeword.begin());
    return {true, corrected};
}

}  // namespace orvex::coding
