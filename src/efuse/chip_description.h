#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "efuse/chip_parts.h"
#include "efuse/controller/controller_traits.h"
#include "efuse/definitions/efuse_define_fields.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/fields/field_traits.h"
#include "efuse/keys/key_commands_traits.h"
#include "efuse/registers/block_definition.h"
#include "efuse/registers/efuse_registers.h"
#include "link/chip_link.h"
#include "orvex/run_options.h"

namespace orvex {

class EmulateEfuseControllerBase;
// How a run uses a virtual eFuse file (efuse/emulator/efuse_file_lock.h).
enum class EfuseFileAccess;
class KovaEfusesBase;
struct ChipCommandsTraits;

// Where a chip's burn operations follow rules of their own.
struct OperationRules {
    // Refuses (FatalError) or warns about read-protecting the block or field `name`; absent: a
    // key block is refused when its key purpose needs it to stay readable.
    void (*check_read_protection)(KovaEfusesBase& efuses, const std::string& name) = nullptr;
    // Whether the chip, once UART_DOWNLOAD_DIS is burned, can no longer be reached after the
    // read-back that confirms the burn.
    bool (*uart_download_dis_ends_connection)(KovaEfusesBase& efuses) = nullptr;
};

// The fields that tell one board of a chip family from another, and those that give its security
// state, as the chip's definition file names them. An empty name: the chip has no such field.
struct IdentityFields {
    std::string_view factory_mac = "MAC";
    std::string_view factory_mac_crc = {};  // CRC-8 of the factory MAC, where the chip keeps one
    std::string_view unique_id = "OPTIONAL_UNIQUE_ID";
    std::string_view flash_crypt_count = "SPI_BOOT_CRYPT_CNT";       // odd bits set: encryption on
    std::vector<std::string_view> secure_boot = {"SECURE_BOOT_EN"};  // any of them set: on
    std::string_view download_disabled = "DIS_DOWNLOAD_MODE";
    std::string_view secure_download = "ENABLE_SECURITY_DOWNLOAD";
};

// Everything the program knows about one chip family. Each chip folder exports exactly one,
// naming only where the chip differs from the defaults below; the shared layers receive the
// description of the chip they work on and never ask for a chip by name.
struct ChipDescription {
    std::string_view key;   // lower case, as on the command line and in file names
    std::string_view name;  // the display name, the key in capitals

    // Register map, block table and how the definition file's records are sorted into lists.
    const EfuseDefineRegisters& regs;
    const EfuseDefineBlocks& blocks;
    const FieldSortingRules& field_rules;
    // The field classes and value rules of the chip's fields.
    const FieldTraits& field_traits;
    // The Reed-Solomon controller's traits and the eFuse set's hooks; absent on a chip whose
    // set and controller are classes of its own (make_efuses).
    const ControllerTraits* controller = nullptr;
    const EfuseSetTraits* efuse_set = nullptr;
    // What the chip's virtual controller answers about itself.
    EmulatedChipIdentity virtual_chip{};
    // Which fields make a board's identity and security state.
    IdentityFields identity_fields{};
    // The fields the program looks up by name in the chip's definition file; `revised`: in the
    // file of the newer revision (EfuseSetTraits::revision_definitions) instead.
    std::vector<RequiredField> (*required_fields)(bool revised) = nullptr;

    // The chip's own eFuse set and virtual controller, where it has classes of its own; absent:
    // the Reed-Solomon set and controller built from the tables above.
    using EfuseSetMaker = std::unique_ptr<KovaEfusesBase> (*)(
        KovaPtr kova, const RunOptions& options, const std::optional<CustomTable>& custom_table);
    using VirtualControllerMaker = std::shared_ptr<EmulateEfuseControllerBase> (*)(
        const std::optional<std::filesystem::path>& efuse_file, bool debug, EfuseFileAccess access);
    EfuseSetMaker make_efuses = nullptr;
    VirtualControllerMaker make_virtual_controller = nullptr;

    OperationRules operations{};
    // How the chip takes keys (burn-key and burn-key-digest); absent: it has no key commands.
    const KeyCommandsTraits* key_commands = nullptr;
    // Its forms of set-flash-voltage, adc-info and the custom MAC commands
    // (efuse/chip_commands/chip_commands_traits.h); absent: no set-flash-voltage, an adc-info
    // that is not supported yet and the shared custom MAC commands.
    const ChipCommandsTraits* chip_commands = nullptr;

    // Reads the chip's definition file ("<key>.yaml", or "<revision>.yaml" when a revision file
    // name is given) from the definition folder and sorts it into lists. Without a custom table
    // the lists are read once per run and shared, while the file stays as it was.
    std::shared_ptr<const EfuseDefineFields> load_fields(
        const std::optional<CustomTable>& custom_table = std::nullopt,
        const std::optional<std::string>& revision = std::nullopt) const;
};

}  // namespace orvex
