#include "chips/wexa/controller_hooks.h"

namespace orvex {
namespace {

constexpr std::string_view POSTPONED[] = {
    "WR_DIS", "RD_DIS", "ENABLE_SECURITY_DOWNLOAD", "DIS_DOWNLOAD_MODE", "SECURE_BOOT_EN",
};

}  // namespace

const std::span<const std::string_view> WEXA_POSTPONED_BLOCK0_FIELDS = POSTPONED;

}  // namespace orvex
