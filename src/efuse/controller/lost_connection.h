#pragma once

#include "efuse/controller/controller_host.h"
#include "efuse/controller/controller_traits.h"
#include "efuse/model/efuse_controller.h"

namespace orvex {

// Reloads the read registers after a program. When the chip stops answering there, the chip is
// connected again, and a burn that cut the link itself (download mode disabled, or secure
// download mode switched on) ends the run successfully, with `text` telling the user what
// happened; any other loss goes on as the error it is. Without `text`, or over a virtual
// controller (which has no connection to lose: its error is the eFuse file's), the error goes
// on as it is.
void read_or_recover_connection(EfuseController& controller, ControllerHost& host,
                                const RecoveryMessages* text);

}  // namespace orvex
