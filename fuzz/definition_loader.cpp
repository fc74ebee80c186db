// Definition files: YAML text through the definition reader (libyaml events straight to records),
// a chip's sorting and the checks against its block table. The first byte picks the chip; the rest
// is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "chips/chip_list.h"
#include "core/fatal_error.h"
#include "efuse/definitions/block_table_checks.h"
#include "efuse/definitions/efuse_define_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto chips = orvex::chip_descriptions();
    const orvex::ChipDescription& chip = *chips[data[0] % chips.size()];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        const orvex::EfuseDefineFields fields(chip.field_rules,
                                              orvex::definition_records(text, "fuzz.yaml"),
                                              "fuzz.yaml", std::nullopt);
        const auto records = fields.all_records();
        orvex::check_against_block_table(records, records, chip.blocks, "fuzz.yaml");
    } catch (const orvex::FatalError&) {
        // A definition error is the expected answer to a bad file.
    }
    return 0;
}
