// A manifest (apply-config), applied in memory to a blank virtual chip up to the confirmation: the
// reader, the form's checks, each entry's checks and staging through its command, the refusal of
// two entries writing the same bits, and the table. Nothing is ever burned: the run is a dry run.
// The first byte picks the chip; the rest is the manifest. Beside it lie key files of the usual
// sizes (k16.bin, k24.bin, k32.bin, k64.bin), so that key entries reach their staging.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "chips/chip_list.h"
#include "connect/efuse_interface.h"
#include "core/fatal_error.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/base_commands.h"

namespace {

// The folder of the manifest and its key files, removed when the process ends.
class ManifestFolder {
  public:
    ManifestFolder()
        : path_(std::filesystem::temp_directory_path() /
                ("orvex-fuzz-manifest-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
        for (const std::size_t bytes : {16, 24, 32, 64}) {
            std::ofstream(path_ / ("k" + std::to_string(bytes) + ".bin"), std::ios::binary)
                << std::string(bytes, '\x5a');
        }
    }
    ~ManifestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ManifestFolder(const ManifestFolder&) = delete;
    ManifestFolder& operator=(const ManifestFolder&) = delete;

    std::filesystem::path write(const std::uint8_t* data, std::size_t size) const {
        const std::filesystem::path manifest = path_ / "manifest.yaml";
        std::ofstream(manifest, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return manifest;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("ORVEX_EFUSE_DEFS", ORVEX_SOURCE_DIR "/efuse_defs", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto chips = orvex::chip_descriptions();
    static const ManifestFolder folder;
    const std::filesystem::path manifest = folder.write(data + 1, size - 1);
    // A blank chip in memory, new for every input.
    const auto commands =
        orvex::init_commands({.chip = std::string(chips[data[0] % chips.size()]->key),
                              .virt = true,
                              .do_not_confirm = true,
                              .dry_run = true});
    try {
        commands->apply_config(manifest);
    } catch (const orvex::FatalError&) {
        // The manifest is refused with its problems.
    } catch (const orvex::DryRunEnded&) {
        // Every check passed: the run ends where it would ask for the confirmation.
    }
    return 0;
}
