// The virtual eFuse file: any bytes as a chip's file, loaded by its virtual controller, read into
// the chip's eFuse set (block coding, error report, every field's value) and shown by summary and
// check-error. The first byte picks the chip; the rest is the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "chips/chip_list.h"
#include "core/fatal_error.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/efuse_interface.h"

namespace {

const std::string& scratch_file() {
    static const std::string path = "/tmp/orvex-fuzz-efuse-" + std::to_string(::getpid());
    return path;
}

void remove_scratch_file() {
    std::remove(scratch_file().c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("ORVEX_EFUSE_DEFS", ORVEX_SOURCE_DIR "/efuse_defs", 0);
    std::atexit(remove_scratch_file);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto chips = orvex::chip_descriptions();
    {
        std::ofstream out(scratch_file(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
    }
    try {
        orvex::InitOptions options;
        options.chip = std::string(chips[data[0] % chips.size()]->key);
        options.virt = true;
        options.virt_efuse_file = scratch_file();
        const auto commands = orvex::init_commands(options);
        commands->summary({}, data[0] & 0x80 ? "json" : "summary");
        commands->check_error(false);
    } catch (const orvex::FatalError&) {
        // A damaged image is reported (coding errors, a chip in secure download mode).
    }
    return 0;
}
