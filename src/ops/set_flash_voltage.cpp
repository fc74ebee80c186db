#include "ops/set_flash_voltage.h"

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/chip_commands/chip_commands_traits.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/burn_staging.h"

namespace orvex {
namespace {

// Compares the raw value as an integer, so a field counts as burned as soon as one of its bits is
// set.
bool burned(KovaEfusesBase& efuses, std::string_view name) {
    return !value_integer(find_efuse(efuses, std::string(name)).get_raw()).is_zero();
}

// The explanation of a request, line by line; a dry run says what would be burned.
std::string explanation(KovaEfusesBase& efuses, const FlashVoltageTraits& t,
                        const std::string& voltage) {
    const std::string are_burned = efuses.dry_run ? "would be burned" : "are burned";
    const std::string supply(t.supply);
    const std::string force(t.force_field), reg(t.regulator_field), tieh(t.tieh_field);
    const std::string stop = t.full_stops ? "." : "";
    if (voltage == "OFF") {
        return "Disable internal flash voltage regulator (" + supply +
               "). SPI flash will need to be powered from an external source.\n"
               "The following eFuse " +
               (efuses.dry_run ? "would be burned" : "is burned") + ": " + force +
               ".\nIt is possible to later re-enable the internal regulator " +
               (burned(efuses, t.tieh_field) ? "to 3.3V" : "to 1.8V or 3.3V") +
               " by burning an additional eFuse" + stop;
    }
    if (voltage == "1.8V") {
        return "Set internal flash voltage regulator (" + supply +
               ") to 1.8V.\nThe following eFuses " + are_burned + ": " + force + ", " + reg +
               ".\nIt is possible to later increase the voltage to 3.3V (permanently) by burning "
               "additional eFuse " +
               tieh + stop;
    }
    return "Enable internal flash voltage regulator (" + supply +
           ") to 3.3V.\nThe following eFuses " + are_burned + ": " + force + ", " + reg + ", " +
           tieh + ".";
}

}  // namespace

void set_flash_voltage(KovaEfusesBase& efuses, const FlashVoltageTraits& t,
                       const std::string& voltage) {
    if (t.refuses_every_request) {
        throw FatalError("set_flash_voltage is not supported for this chip");
    }
    if (voltage != "OFF" && voltage != "1.8V" && voltage != "3.3V") {
        throw FatalError("The flash voltage '" + voltage + "' is not one of 1.8V, 3.3V, OFF.");
    }
    const std::string stop = t.full_stops ? "." : "";
    if (voltage == "OFF" && burned(efuses, t.regulator_field)) {
        throw FatalError("Can't set flash regulator to OFF as " + std::string(t.regulator_field) +
                         " eFuse is already burned" + stop);
    }
    if (voltage == "1.8V" && burned(efuses, t.tieh_field)) {
        throw FatalError("Can't set regulator to 1.8V is " + std::string(t.tieh_field) +
                         " eFuse is already burned" + stop);
    }
    log::print_text(explanation(efuses, t, voltage));

    StagedDataGuard guard(efuses);
    find_efuse(efuses, std::string(t.force_field)).save(BigInt(1));
    if (voltage != "OFF") find_efuse(efuses, std::string(t.regulator_field)).save(BigInt(1));
    if (voltage == "3.3V") find_efuse(efuses, std::string(t.tieh_field)).save(BigInt(1));
    // A dry run ends at the confirmation, saying that nothing was burned.
    if (!efuses.dry_run) log::print_text(std::string(t.supply) + " setting complete.");
    if (!burn_staged(efuses, guard)) return;
    log::print_text("Successful.");
}

}  // namespace orvex
