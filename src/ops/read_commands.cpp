/*
 * Looks up one field by name in the eFuse set and prints its value as text.
 */
#include "ops/read_commands.h"

#include "core/log.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"

namespace orvex::commands {

void get_custom_mac(KovaEfusesBase& efuses) {
    log::print_text("Custom MAC Address: " + value_text(efuses["CUSTOM_MAC"].get()));
}

}  // namespace orvex::commands
