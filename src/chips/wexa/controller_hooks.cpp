/*
 * Lists the five BLOCK0 fields that WEXA holds back for a later burn.
 */
#include "chips/wexa/controller_hooks.h"

namespace orvex::wexa {

std::vector<std::string> postponed_block0_fields() {
    return {"WR_DIS", "RD_DIS", "ENABLE_SECURITY_DOWNLOAD", "DIS_DOWNLOAD_MODE", "SECURE_BOOT_EN"};
}

}  // namespace orvex::wexa
