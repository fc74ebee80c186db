#include "efuse/definitions/efuse_define_fields.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "efuse/definitions/definition_error.h"
#include "efuse/definitions/defs_location.h"
#include "efuse/definitions/shipped_records.h"

namespace orvex {

namespace {

// The virtual controller and the eFuse set both load the chip's definitions in one run; the
// file's records are built once and kept while the file stays as it was. A file unchanged since
// the build takes the records read from it then. The cache lives as long
// as the process and is never destroyed: tearing it down at exit would only cost time.
std::vector<Field> file_records(const std::filesystem::path& file) {
    static auto& records = *new std::map<DefinitionFileStamp, std::vector<Field>>;
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    const DefinitionFileStamp stamp = definition_file_stamp(file);
    auto it = records.find(stamp);
    if (it == records.end()) {
        const std::string text = read_definition_file(file.string());
        std::optional<std::vector<Field>> shipped = shipped_records(text);
        it = records
                 .emplace(stamp,
                          shipped ? std::move(*shipped) : definition_records(text, file.string()))
                 .first;
    }
    return it->second;
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool has_record(const EfuseDefineFields& f, const std::string& name) {
    // Searches the lists as they are now, so a dropped record is not found, while a calculated one
    // appended earlier is.
    for (const Field* record : f.all_records())
        if (record->name == name) return true;
    return false;
}

Field calculated_field(const CalcFieldRow& row) {
    Field f;
    f.name = row.name;
    f.block = row.block;
    f.bit_len = row.bit_len;
    f.type = row.type;
    f.category = row.category;
    f.class_type = row.class_type;
    f.description = row.description;
    // Needs type and bit_len set, because the row gives only the bare prefix of the type.
    f.complete_type();
    return f;
}

}  // namespace

void sort_key_purpose_chip_fields(EfuseDefineFields& fields, std::vector<Field>&& records,
                                  const FieldSortingRules& rules) {
    for (Field& f : records) {
        // The first rule that matches wins: a name in keyblock_names goes to KEYBLOCKS whatever
        // its category, and a calibration record is kept even if dropped_names lists it. Within
        // each list the order of the file is kept.
        if (listed(rules.keyblock_names, f.name)) {
            if (f.name == "BLOCK_USR_DATA") {
                // The user block is offered whole, as a key block would be.
                f.bit_len = 256;
                // Has to agree with bit_len: 32 bytes are 256 bits.
                f.type = "bytes:32";
            }
            fields.KEYBLOCKS.push_back(std::move(f));
        } else if (f.category == "calibration") {
            fields.BLOCK2_CALIBRATION_EFUSES.push_back(std::move(f));
        } else if (!listed(rules.dropped_names, f.name)) {
            fields.EFUSES.push_back(std::move(f));
        }
    }
}

std::vector<const Field*> EfuseDefineFields::all_records() const {
    // The pointers refer to elements of the lists and become invalid when a list grows or the
    // object goes away.
    std::vector<const Field*> records;
    for (const auto* list : {&EFUSES, &KEYBLOCKS, &BLOCK2_CALIBRATION_EFUSES, &CALC, &KEYBLOCKS_256,
                             &KEYBLOCKS_192, &CUSTOM_MAC, &ADC_CALIBRATION})
        for (const auto& record : *list) records.push_back(&record);
    return records;
}

EfuseDefineFields::EfuseDefineFields(const FieldSortingRules& rules,
                                     const std::filesystem::path& file,
                                     const std::optional<CustomTable>& custom_table)
    : EfuseDefineFields(rules, file_records(file), file.string(), custom_table) {}

EfuseDefineFields::EfuseDefineFields(const FieldSortingRules& rules, std::vector<Field> loaded,
                                     const std::string& source,
                                     const std::optional<CustomTable>& custom_table)
    : EfuseFieldsBase(std::move(loaded), source, custom_table) {
    // The records of the custom table are already among these, so they are sorted by the same
    // rules as those of the file.
    std::vector<Field> records = std::move(ALL_EFUSES);
    ALL_EFUSES.clear();
    try {
        if (rules.sort)
            rules.sort(*this, std::move(records));
        else
            sort_key_purpose_chip_fields(*this, std::move(records), rules);
    } catch (const DefinitionError& e) {
        // A sorting routine is not given the source, so its name is put in front of the message
        // here.
        throw DefinitionError(source + ": " + e.what());
    }
    // Runs after the sorting because only_with asks which records remained: a row whose record was
    // dropped is left out.
    for (const auto& row : rules.calc)
        if (!row.only_with || has_record(*this, *row.only_with))
            CALC.push_back(calculated_field(row));
}

}  // namespace orvex
