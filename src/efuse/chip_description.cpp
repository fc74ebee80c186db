#include "efuse/chip_description.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

#include "efuse/custom_table/custom_fields.h"
#include "efuse/definitions/block_table_checks.h"
#include "efuse/definitions/defs_location.h"

namespace orvex {

namespace {

// Reads, sorts and checks the lists of `file` (the chip's file or one of its revision files).
EfuseDefineFields read_fields(const ChipDescription& chip, const std::filesystem::path& file,
                              const std::optional<CustomTable>& custom_table, bool is_revision) {
    EfuseDefineFields fields(chip.field_rules, file, custom_table);
    const std::vector<const Field*> records = fields.all_records();
    std::vector<const Field*> protection = records;
    // A revision file that only adds fields refers to the protection fields of the chip's file.
    std::optional<EfuseDefineFields> chip_file;
    bool has_protection_fields = false, names_protection_bits = false;
    for (const Field* f : records) {
        has_protection_fields |= f->protection_register;
        names_protection_bits |= f->write_disable_bit || f->read_disable_bit.present();
    }
    if (is_revision && !has_protection_fields && names_protection_bits) {
        chip_file.emplace(chip.field_rules, efuse_defs_file(std::string(chip.key)));
        const std::vector<const Field*> base = chip_file->all_records();
        protection.insert(protection.end(), base.begin(), base.end());
    }
    if (custom_table) check_custom_fields_fit(records, chip.blocks, custom_table->path);
    check_against_block_table(records, protection, chip.blocks, file.string());
    return fields;
}

}  // namespace

std::shared_ptr<const EfuseDefineFields> ChipDescription::load_fields(
    const std::optional<CustomTable>& custom_table,
    const std::optional<std::string>& revision) const {
    const std::filesystem::path file = efuse_defs_file(revision ? *revision : std::string(key));
    if (custom_table) {
        return std::make_shared<const EfuseDefineFields>(
            read_fields(*this, file, custom_table, revision.has_value()));
    }
    // The virtual controller and the eFuse set both ask for the lists in one run: they are read
    // once and shared while the file stays as it was. Never destroyed: tearing the cache down at
    // exit would only cost time.
    using Key = std::pair<std::string, DefinitionFileStamp>;
    static auto& shared = *new std::map<Key, std::shared_ptr<const EfuseDefineFields>>;
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    Key cache_key{std::string(key), definition_file_stamp(file)};
    auto it = shared.find(cache_key);
    if (it == shared.end()) {
        auto fields = std::make_shared<const EfuseDefineFields>(
            read_fields(*this, file, std::nullopt, revision.has_value()));
        it = shared.emplace(std::move(cache_key), std::move(fields)).first;
    }
    return it->second;
}

}  // namespace orvex
