#include "chips/wexa/controller_hooks.h"

namespace orvex::wexa {
namespace {

constexpr std::string_view POSTPONED[] = {
    "WR_DIS", "RD_DIS", "ENABLE_SECURITY_DOWNLOAD", "DIS_DOWNLOAD_MODE", "SECURE_BOOT_EN",
};

}  // namespace

const std::span<const std::string_view> POSTPONED_BLOCK0_FIELDS = POSTPONED;

}  // namespace orvex::wexa
