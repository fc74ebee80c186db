// The command set's operations: each hands the chip's eFuse set to the operation of the same name.
#include "core/fatal_error.h"
#include "ops/adc_info.h"
#include "ops/base_commands.h"
#include "ops/check_error.h"
#include "ops/custom_mac.h"
#include "ops/dump.h"
#include "ops/identify.h"
#include "ops/protect_efuse.h"
#include "ops/set_flash_voltage.h"
#include "ops/summary.h"

namespace orvex {

// The string given to efuse_set is the operation's own name, as in the other members here; keep
// the two in step when a member is renamed or copied.
void BaseCommands::summary(const std::vector<std::string>& efuses_to_show,
                           const std::string& format,
                           const std::optional<std::filesystem::path>& file) {
    commands::summary(efuse_set("summary"), efuses_to_show, format, file);
}

void BaseCommands::dump(const std::string& format,
                        const std::optional<std::filesystem::path>& file_name) {
    commands::dump(efuse_set("dump"), format, file_name);
}

bool BaseCommands::get_error_summary() {
    return commands::get_error_summary(efuse_set("get_error_summary"));
}

void BaseCommands::check_error(bool recovery, bool do_not_confirm) {
    commands::check_error(efuse_set("check_error"), recovery, do_not_confirm);
}

void BaseCommands::identify(const std::string& format, bool require_identity) {
    commands::identify(efuse_set("identify"), format, require_identity);
}

// The leading :: on the call is needed. Inside this member the plain name burn_efuse finds the
// member itself, which hides the free function in the namespace. The other burn, protect and
// voltage operations call theirs the same way.
void BaseCommands::burn_efuse(const EfuseNameValuePairs& name_value_pairs, bool force) {
    ::orvex::burn_efuse(efuse_set("burn_efuse"), name_value_pairs, force);
}

void BaseCommands::read_protect_efuse(const std::vector<std::string>& names) {
    ::orvex::read_protect_efuse(efuse_set("read_protect_efuse"), names);
}

void BaseCommands::write_protect_efuse(const std::vector<std::string>& names) {
    ::orvex::write_protect_efuse(efuse_set("write_protect_efuse"), names);
}

void BaseCommands::burn_block_data(const std::vector<std::string>& block_names,
                                   const std::vector<Bytes>& datafiles, long long offset) {
    ::orvex::burn_block_data(efuse_set("burn_block_data"), block_names, datafiles, offset);
}

void BaseCommands::burn_bit(const std::string& block, const std::vector<long long>& bit_number) {
    ::orvex::burn_bit(efuse_set("burn_bit"), block, bit_number);
}

// The free function gets the member get_custom_mac as a callback, so a read-back through it makes
// the same choice of version field as the command does. The lambda holds this, so it must not
// outlive the command set.
void BaseCommands::burn_custom_mac(const MacAddress& mac) {
    // Without chip commands the flag name is an empty view.
    const std::string_view used_flag = chip_commands ? chip_commands->custom_mac.used_flag : "";
    ::orvex::burn_custom_mac(
        efuse_set("burn_custom_mac"), mac, [this] { get_custom_mac(); }, used_flag);
}

void BaseCommands::get_custom_mac() {
    KovaEfusesBase& set = efuse_set("get_custom_mac");
    // The pointer is tested before the field name behind it. A missing command set and an empty
    // version field both lead to the overload that takes the set alone.
    if (chip_commands && !chip_commands->custom_mac.version_field.empty()) {
        commands::get_custom_mac(set, chip_commands->custom_mac.version_field);
    } else {
        commands::get_custom_mac(set);
    }
}

void BaseCommands::set_flash_voltage(const std::string& voltage) {
    // Both tests come before the call below, which dereferences flash_voltage. The refusal also
    // comes before efuse_set is asked for the set.
    if (!chip_commands || !chip_commands->flash_voltage) {
        throw FatalError("set_flash_voltage is not supported for this chip");
    }
    ::orvex::set_flash_voltage(efuse_set("set_flash_voltage"), *chip_commands->flash_voltage,
                               voltage);
}

void BaseCommands::adc_info() {
    // A chip without a table of its own reports that it has no report yet.
    static const AdcReport not_supported{};
    // The choice is between the chip's table and the shared empty report, so a null chip_commands
    // is never dereferenced.
    commands::adc_info(efuse_set("adc_info"),
                       chip_commands ? chip_commands->adc_report : not_supported);
}

}  // namespace orvex
