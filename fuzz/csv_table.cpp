// The custom eFuse table (--extend-efuse-table): any text as a chip's table, parsed, checked
// against the chip's fields and blocks, read into the chip's eFuse set on a blank virtual chip
// and shown by summary; the validation operation runs on every table that parses. The first byte
// picks the chip; the rest is the table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "chips/chip_list.h"
#include "connect/efuse_interface.h"
#include "core/fatal_error.h"
#include "efuse/custom_table/csv_fuse_table.h"
#include "efuse/custom_table/table_errors.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("ORVEX_EFUSE_DEFS", ORVEX_SOURCE_DIR "/efuse_defs", 0);
    ::setenv("ORVEX_FUZZ_ROW", "ENV_FIELD, EFUSE_BLK3, , 4, from the environment", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto chips = orvex::chip_descriptions();
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        orvex::CSVFuseTable::from_csv(text).verify();
    } catch (const orvex::InputError&) {
        // A bad table is reported with its line and reason.
    }
    static const orvex::fuzzing::ScratchFile scratch("table");
    scratch.write(data + 1, size - 1);
    try {
        const auto commands =
            orvex::init_commands({.chip = std::string(chips[data[0] % chips.size()]->key),
                                  .virt = true,
                                  .extend_efuse_table = scratch.path()});
        commands->summary({}, data[0] & 0x80 ? "json" : "summary");
    } catch (const orvex::InputError&) {
    } catch (const orvex::FatalError&) {
        // Duplicate names, fields outside their blocks.
    }
    return 0;
}
