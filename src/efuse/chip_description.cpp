#include "efuse/chip_description.h"

#include "efuse/definitions/defs_location.h"

namespace orvex {

EfuseDefineFields ChipDescription::load_fields(const std::optional<CustomTable>& custom_table,
                                               const std::optional<std::string>& revision) const {
    const std::string file_name = revision ? *revision : std::string(key);
    return EfuseDefineFields(field_rules, efuse_defs_file(file_name), custom_table);
}

}  // namespace orvex
