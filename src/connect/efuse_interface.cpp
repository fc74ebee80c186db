/*
 * Turns the run options into a command set bound to a chip link. init_commands uses the caller's
 * link or asks get_kova for a virtual controller, a detected chip or a serial link, then picks the
 * commands by the link's own chip name. The answer deadline and the chip detector are set on
 * classes, not on one link.
 */
#include "connect/efuse_interface.h"

#include "connect/registry.h"
#include "core/fatal_error.h"
#include "efuse/model/kova_efuses_base.h"
#include "link/serial_link.h"

namespace orvex {
namespace {

// The lookup is dereferenced unchecked: get_kova has already refused unknown names, and
// DEFAULT_CHIP must be in the chip list.
const DefChip& chip_or_default(const std::string& chip) {
    return *find_chip(chip == "auto" ? DEFAULT_CHIP : chip);
}

}  // namespace

KovaPtr get_kova(const RunOptions& options) {
    if (options.answer_deadline) SerialLink::set_answer_deadline(*options.answer_deadline);
    if (options.chip != "auto" && find_chip(options.chip) == nullptr) {
        throw FatalError("get_kova: Unsupported chip (" + options.chip + ")");
    }
    // Decided before the port check, so a virtual run needs no port and "auto" means the default
    // chip.
    if (options.virt) {
        return chip_or_default(options.chip)
            .emulate_efuse_controller(options.virt_efuse_file, options.debug, options.read_only);
    }
    if (options.chip == "auto" && !options.skip_connect) {
        if (!options.port) {
            throw FatalError("get_kova: Port is required when chip is 'auto' to detect the chip");
        }
        KovaPtr detected = detect_chip(*options.port, options.baud, options.before);
        if (find_chip(chip_key_of_link(*detected)) == nullptr) {
            const std::string name = detected->CHIP_NAME();
            // The throw keeps this link from the caller, so it is closed here, after its name was
            // read.
            BaseCommands::_close_port(detected, false);
            throw FatalError("get_kova: Detected chip " + name + " is not supported by orvex");
        }
        return detected;
    }
    const DefChip& chip = chip_or_default(options.chip);
    // With skip_connect the link gets no port, even if one was given.
    KovaPtr kova =
        chip.chip_class(options.skip_connect ? std::nullopt : options.port, options.baud);
    if (!options.skip_connect) {
        kova->connect(options.before);
        if (kova->sync_stub_detected()) {
            // Without a stub object the first link stays in use.
            if (KovaPtr stub = kova->STUB_CLASS()) {
                kova = stub;
            }
        }
    }
    return kova;
}

std::unique_ptr<BaseCommands> _get_command_class(const std::string& key) {
    const DefChip* chip = find_chip(key);
    if (chip == nullptr) {
        throw FatalError("Unsupported chip (" + key + ")");
    }
    return chip->commands(*chip);
}

std::unique_ptr<BaseCommands> init_commands(const RunOptions& options) {
    // A chip that has to be reconnected during a burn is found again the same way.
    KovaEfusesBase::set_chip_detector(detect_chip);
    const bool external = options.kova != nullptr;
    // get_kova sets the answer deadline for a link it makes; a caller's link takes it here.
    if (external && options.answer_deadline) {
        SerialLink::set_answer_deadline(*options.answer_deadline);
    }
    const KovaPtr kova = external ? options.kova : get_kova(options);
    std::unique_ptr<BaseCommands> commands;
    try {
        commands = _get_command_class(chip_key_of_link(*kova));
        commands->kova = kova;
        // Set before get_efuses, which may throw and lead to close() below.
        commands->external_kova = external;
        commands->get_efuses(options.skip_connect, options.debug, options.do_not_confirm,
                             options.extend_efuse_table);
        commands->efuses->dry_run = options.dry_run;
        commands->efuses->postpone = options.postpone;
    } catch (...) {
        // When the chip lookup itself failed there is no command set to close, so the link is
        // closed directly, marked as the caller's or not.
        if (commands) {
            commands->close();
        } else {
            BaseCommands::_close_port(kova, external);
        }
        throw;
    }
    if (options.batch_mode) {
        commands->use_batch_mode();
    }
    return commands;
}

}  // namespace orvex
