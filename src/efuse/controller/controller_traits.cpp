/*
 * Defines the two sets of texts that a controller logs when a read command costs it the link.
 * ControllerTraits points to the first set by default, and a chip's traits can point to the second
 * instead. The views refer to string literals, so they stay valid for the whole run.
 */
#include "efuse/controller/controller_traits.h"

namespace orvex {

const RecoveryMessages RECOVERY_MESSAGES = {
    .cannot_reconnect = "Can not re-connect to the chip.",
    .burning_dis_download_mode =
        "This is the correct behavior as we are actually burning DIS_DOWNLOAD_MODE which "
        "disables the connection to the chip.",
    .dis_download_mode_enabled = "DIS_DOWNLOAD_MODE is enabled.",
    .successful = "Successful.",
    .reconnected = "Established a connection with the chip.",
    .secure_download_enabled = "Secure download mode is enabled.",
    .cannot_continue_in_secure_download = "orvex can not continue to work in Secure download mode.",
    .enable_security_download_enabled = "ENABLE_SECURITY_DOWNLOAD is enabled.",
};

// Besides the missing periods, the secure download text here says "orvex tool" where the other set
// says "orvex", so one set cannot be derived from the other by trimming.
const RecoveryMessages RECOVERY_MESSAGES_NO_PERIOD = {
    .cannot_reconnect = "Can not re-connect to the chip",
    .burning_dis_download_mode =
        "This is the correct behavior as we are actually burning DIS_DOWNLOAD_MODE which "
        "disables the connection to the chip",
    .dis_download_mode_enabled = "DIS_DOWNLOAD_MODE is enabled",
    .successful = "Successful",
    .reconnected = "Established a connection with the chip",
    .secure_download_enabled = "Secure download mode is enabled",
    .cannot_continue_in_secure_download =
        "orvex tool can not continue to work in Secure download mode",
    .enable_security_download_enabled = "ENABLE_SECURITY_DOWNLOAD is enabled",
};

}  // namespace orvex
