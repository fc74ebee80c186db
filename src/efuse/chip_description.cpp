#include "efuse/chip_description.h"

#include <filesystem>

#include "efuse/custom_table/custom_fields.h"
#include "efuse/definitions/block_table_checks.h"
#include "efuse/definitions/defs_location.h"

namespace orvex {

EfuseDefineFields ChipDescription::load_fields(const std::optional<CustomTable>& custom_table,
                                               const std::optional<std::string>& revision) const {
    const std::string file_name = revision ? *revision : std::string(key);
    const std::filesystem::path file = efuse_defs_file(file_name);
    EfuseDefineFields fields(field_rules, file, custom_table);
    const std::vector<const Field*> records = fields.all_records();
    std::vector<const Field*> protection = records;
    // A revision file that only adds fields refers to the protection fields of the chip's file.
    std::optional<EfuseDefineFields> chip_file;
    bool has_protection_fields = false, names_protection_bits = false;
    for (const Field* f : records) {
        has_protection_fields |= f->name == "WR_DIS" || f->name == "RD_DIS";
        names_protection_bits |= f->write_disable_bit || f->read_disable_bit.present();
    }
    if (revision && !has_protection_fields && names_protection_bits) {
        chip_file.emplace(field_rules, efuse_defs_file(std::string(key)));
        const std::vector<const Field*> base = chip_file->all_records();
        protection.insert(protection.end(), base.begin(), base.end());
    }
    if (custom_table) check_custom_fields_fit(records, blocks, custom_table->path);
    check_against_block_table(records, protection, blocks, file.string());
    return fields;
}

}  // namespace orvex
