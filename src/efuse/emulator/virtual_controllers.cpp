#include "efuse/emulator/virtual_controllers.h"

#include "efuse/emulator/rs_emulate_efuse_controller.h"

namespace orvex {

std::shared_ptr<EmulateEfuseControllerBase> make_virtual_controller(
    const ChipDescription& chip, const std::optional<std::filesystem::path>& efuse_file, bool debug,
    EfuseFileAccess access) {
    if (chip.make_virtual_controller)
        return chip.make_virtual_controller(efuse_file, debug, access);
    return std::make_shared<RsEmulateEfuseController>(chip, chip.virtual_chip, efuse_file, debug,
                                                      access);
}

}  // namespace orvex
