// text::hex formats by hand; printf's "%0*llx" is what it must match.
#include "efuse/model/text_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

namespace orvex {
namespace {

TEST(TextFormat, HexIsPrintfsZeroPaddedLowercaseHex) {
    for (const std::uint64_t value :
         {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{0xA5}, std::uint64_t{0xDEADBEEF},
          std::uint64_t{0x123456789ABCDEF0}, std::numeric_limits<std::uint64_t>::max()}) {
        for (const int digits : {-3, 0, 1, 2, 8, 15, 16, 17, 40}) {
            // At width 40 the buffer holds 31 characters and the terminator, so the expected text
            // is cut to 31. A negative width makes printf pad on the right with spaces: 1 at width
            // -3 is "1" and two spaces.
            char expected[32];
            std::snprintf(expected, sizeof expected, "%0*llx", digits,
                          static_cast<unsigned long long>(value));
            EXPECT_EQ(text::hex(value, digits), expected) << value << " " << digits;
        }
    }
}

}  // namespace
}  // namespace orvex
