// The virtual eFuse file: any bytes as a chip's file, loaded by its virtual controller, read into
// the chip's eFuse set (block coding, error report, every field's value) and shown by summary and
// check-error. The first byte picks the chip; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "chips/chip_list.h"
#include "connect/efuse_interface.h"
#include "core/fatal_error.h"
#include "efuse/model/kova_efuses_base.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("ORVEX_EFUSE_DEFS", ORVEX_SOURCE_DIR "/efuse_defs", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto chips = orvex::chip_descriptions();
    static const orvex::fuzzing::ScratchFile scratch("efuse");
    scratch.write(data + 1, size - 1);
    try {
        const auto commands =
            orvex::init_commands({.chip = std::string(chips[data[0] % chips.size()]->key),
                                  .virt = true,
                                  .virt_efuse_file = scratch.path()});
        commands->summary({}, data[0] & 0x80 ? "json" : "summary");
        commands->check_error(false);
    } catch (const orvex::FatalError&) {
        // A damaged image is reported (coding errors, a chip in secure download mode).
    }
    return 0;
}
