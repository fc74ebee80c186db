#include "efuse/controller/lost_connection.h"

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/model/bound_identity.h"

namespace orvex {
namespace {

// Called while the read command's error is being handled; returns when that error must go on.
void recover_lost_connection(ControllerHost& host, const RecoveryMessages& text) {
    const bool was_secure_download = host.kova().secure_download_mode();
    try {
        host.reconnect();
    } catch (const OtherBoardAnswered&) {
        throw;  // not the burn ending the link: another board is there now
    } catch (const FatalError&) {
        log::print(text.cannot_reconnect);
        const FieldBurnState state = host.field_burn_state("DIS_DOWNLOAD_MODE");
        if (!state.burned && state.pending) {
            log::print(text.burning_dis_download_mode);
            log::print(text.dis_download_mode_enabled);
            log::print(text.successful);
            host.exit_process(0);
        }
        throw;
    }
    log::print(text.reconnected);
    if (host.kova().secure_download_mode() && !was_secure_download) {
        log::print(text.secure_download_enabled);
        const FieldBurnState state = host.field_burn_state("ENABLE_SECURITY_DOWNLOAD");
        if (!state.burned && state.pending) {
            log::print(text.cannot_continue_in_secure_download);
            log::print(text.enable_security_download_enabled);
            log::print(text.successful);
            host.exit_process(0);
        }
    }
}

}  // namespace

void read_or_recover_connection(EfuseController& controller, ControllerHost& host,
                                const RecoveryMessages* text) {
    try {
        controller.efuse_read();
    } catch (const ReadCommandFailed& failure) {
        if (text != nullptr && !host.kova().is_virtual()) recover_lost_connection(host, *text);
        failure.rethrow_cause();
    }
}

}  // namespace orvex
