/*
 * Picks the summary text by testing up to three fields in order and returning at the first one
 * that reads zero, so the later fields matter only when the earlier ones are set.
 */
#include "efuse/sets/flash_voltage_text.h"

#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"

namespace orvex {
namespace {

bool is_zero(KovaEfusesBase& efuses, const std::string& name) {
    return value_integer(efuses[name].get()).is_zero();
}

}  // namespace

std::string vdd_spi_summary_text(KovaEfusesBase& efuses) {
    // Zero here leaves the choice to the pin, whatever the other two fields hold.
    if (is_zero(efuses, "VDD_SPI_FORCE")) {
        return "Flash voltage (VDD_SPI) determined by GPIO45 on reset (GPIO45=High: VDD_SPI pin is "
               "powered from internal 1.8V LDO\nGPIO45=Low or NC: VDD_SPI pin is powered directly "
               "from VDD3P3_RTC_IO via resistor Rspi. Typically this voltage is 3.3 V).";
    }
    if (is_zero(efuses, "VDD_SPI_XPD")) {
        return "Flash voltage (VDD_SPI) internal regulator disabled by efuse.";
    }
    // Reached only with the force and regulator fields set: zero selects 1.8V, anything else 3.3V.
    if (is_zero(efuses, "VDD_SPI_TIEH")) return "Flash voltage (VDD_SPI) set to 1.8V by efuse.";
    return "Flash voltage (VDD_SPI) set to 3.3V by efuse.";
}

}  // namespace orvex
