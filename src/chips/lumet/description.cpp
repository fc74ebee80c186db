#include "chips/lumet/description.h"

#include "chips/lumet/chip_commands.h"
#include "chips/lumet/emulator.h"
#include "chips/lumet/fields_table.h"
#include "chips/lumet/key_commands.h"
#include "chips/lumet/kova_efuses.h"
#include "chips/lumet/registers.h"
#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"

namespace orvex::lumet {

namespace {

constexpr std::uint32_t BASE = EFUSE_BASE;

// The map the shared layers see: where the controller lies and the chip-date register. The
// controller's own registers are in ClassicRegisters.
EfuseDefineRegisters make_registers() {
    const ClassicRegisters& classic = classic_registers();
    EfuseDefineRegisters r;
    r.DR_REG_EFUSE_BASE = BASE;
    r.EFUSE_MEM_SIZE = 0x120;
    r.EFUSE_CLK_REG = classic.EFUSE_CLK_REG;
    r.EFUSE_DAC_CONF_REG = classic.EFUSE_DAC_CONF_REG;

    // The third chip-revision bit is in the APB control date register of the system registers.
    r.DR_REG_SYSCON_BASE = 0x3FF66000;
    r.APB_CTL_DATE_ADDR = 0x3FF66000 + 0x7C;
    r.APB_CTL_DATE_S = 31;
    r.APB_CTL_DATE_V = 0x1;
    return r;
}

EfuseDefineBlocks make_blocks() {
    // Each block has its own program registers.
    return EfuseDefineBlocks(
        {
            {"BLOCK0", {}, 0, BASE + 0x000, BASE + 0x01C, std::nullopt, {}, 7, std::nullopt},
            {"BLOCK1", {"flash_encryption"}, 1, BASE + 0x038, BASE + 0x098, 7, 0, 8, std::nullopt},
            {"BLOCK2",
             {"secure_boot_v1", "secure_boot_v2"},
             2,
             BASE + 0x058,
             BASE + 0x0B8,
             8,
             1,
             8,
             std::nullopt},
            {"BLOCK3", {}, 3, BASE + 0x078, BASE + 0x0D8, 9, 2, 8, std::nullopt},
        },
        std::nullopt, /*burn_names_include_aliases=*/false);
}

// A key block as it reads under 3/4 coding: six of its eight words carry data.
Field as_192_bit_block(Field record) {
    record.type = "bytes:24";
    record.bit_len = 192;
    return record;
}

void sort_fields(EfuseDefineFields& fields, std::vector<Field>&& records) {
    for (Field& f : records) {
        if (f.name == "BLOCK1" || f.name == "BLOCK2") {
            fields.KEYBLOCKS_192.push_back(as_192_bit_block(f));
            fields.KEYBLOCKS_256.push_back(std::move(f));
        } else if (f.name == "MAC_VERSION") {
            // BLOCK3 has no record of its own: it is shown as a key block made from the record
            // of MAC_VERSION, which lives in it, keeping its protection bits.
            Field block3 = f;
            block3.name = "BLOCK3";
            block3.block = 3;
            block3.word = 0;
            block3.pos = 0;
            block3.bit_len = 256;
            block3.type = "bytes:32";
            block3.category = "security";
            block3.class_type = "keyblock";
            block3.description = "Variable Block 3";
            fields.KEYBLOCKS_192.push_back(as_192_bit_block(block3));
            fields.KEYBLOCKS_256.push_back(std::move(block3));
            fields.EFUSES.push_back(std::move(f));
        } else if (f.category == "calibration" && f.block == 3) {
            fields.ADC_CALIBRATION.push_back(std::move(f));
        } else if (f.name == "CUSTOM_MAC_CRC" || f.name == "CUSTOM_MAC") {
            fields.CUSTOM_MAC.push_back(std::move(f));
        } else {
            if (f.category == "spi pad") f.class_type = "spipin";
            fields.EFUSES.push_back(std::move(f));
        }
    }
}

// The fields the program looks up by name in the definition file. Its wafer and package
// versions are calculated; the parts they come from are listed.
std::vector<RequiredField> required_fields(bool /*revised*/) {
    RequiredFields f;
    add_protection_and_mac(f);
    // The BLOCK0 fields a burn holds back to its last step.
    f.add("UART_DOWNLOAD_DIS");
    f.add("ABS_DONE_1");
    f.add("FLASH_CRYPT_CNT", 7);
    f.add("MAC_CRC", 8);
    f.add("CUSTOM_MAC_CRC", 8);
    f.add("MAC_VERSION", std::nullopt, 3);  // its record also describes the whole of BLOCK3
    f.add("CHIP_VER_REV1", 1);
    f.add("CHIP_VER_REV2", 1);
    f.add("CHIP_PACKAGE", 3);
    f.add("CHIP_PACKAGE_4BIT", 1);
    for (const char* pad : {"CLK", "Q", "D", "HD", "CS0"})
        f.add(std::string("SPI_PAD_CONFIG_") + pad);
    f.add("ADC_VREF", 5);
    f.add("ADC1_TP_LOW", 7, 3);
    f.add("ADC2_TP_LOW", 7, 3);
    f.add("ADC1_TP_HIGH", 9, 3);
    f.add("ADC2_TP_HIGH", 9, 3);
    f.add("BLK3_PART_RESERVE", std::nullopt, 3);
    f.add("XPD_SDIO_FORCE");
    f.add("XPD_SDIO_REG");
    f.add("XPD_SDIO_TIEH");
    f.add("ABS_DONE_0");
    f.add("BLOCK1", 256, 1);
    f.add("BLOCK2", 256, 2);
    return f.take();
}

bool is_set(KovaEfusesBase& efuses, const std::string& name) {
    return efuses[name].get_bitstring().any();
}

// From revision 3.0 on, a BLOCK2 that holds a Secure Boot V2 key must stay readable.
void check_read_protection(KovaEfusesBase& efuses, const std::string& name) {
    if (name == "BLOCK2" && !is_set(efuses, "ABS_DONE_0") &&
        efuses.kova->get_chip_revision() >= 300) {
        if (is_set(efuses, "ABS_DONE_1")) {
            throw FatalError(
                "Secure Boot V2 is on (ABS_DONE_1 = True), BLOCK2 must be readable, stop this "
                "operation!");
        }
        log::print_text(
            "If Secure Boot V2 is used, BLOCK2 must be readable, please stop this operation!");
    }
}

// From revision 3.0 on, UART_DOWNLOAD_DIS closes the download mode for good.
bool uart_download_dis_ends_connection(KovaEfusesBase& efuses) {
    return efuses.kova && efuses.kova->get_chip_revision() >= 300;
}

std::unique_ptr<KovaEfusesBase> make_efuses(KovaPtr kova, const RunOptions& options,
                                            const std::optional<CustomTable>& custom_table) {
    return std::make_unique<KovaEfuses>(std::move(kova), options.skip_connect, options.debug,
                                        options.do_not_confirm, custom_table);
}

std::shared_ptr<EmulateEfuseControllerBase> make_virtual_controller(
    const std::optional<std::filesystem::path>& efuse_file, bool debug, EfuseFileAccess access) {
    return std::make_shared<EmulateEfuseController>(efuse_file, debug, access);
}

}  // namespace

const ChipDescription& description() {
    static const EfuseDefineRegisters regs = make_registers();
    static const EfuseDefineBlocks blocks = make_blocks();
    static const FieldSortingRules fields{
        .calc =
            {
                {"WAFER_VERSION_MAJOR", 0, 3, "uint", "identity", "wafer",
                 "calc WAFER VERSION MAJOR from CHIP_VER_REV1 and CHIP_VER_REV2 and apb_ctl_date "
                 "(read only)"},
                {"PKG_VERSION", 0, 4, "uint", "identity", "pkg",
                 "calc Chip package = CHIP_PACKAGE_4BIT << 3 + CHIP_PACKAGE (read only)"},
            },
        .sort = sort_fields,
    };
    static const ChipDescription d{
        .key = "lumet",
        .name = "LUMET",
        .regs = regs,
        .blocks = blocks,
        .field_rules = fields,
        .field_traits = FIELD_TRAITS,
        // Where it differs from the usual virtual chip.
        .virtual_chip = {.major_version = 3, .has_security_info = false},
        .identity_fields = {.factory_mac_crc = "MAC_CRC",
                            .unique_id = {},
                            .flash_crypt_count = "FLASH_CRYPT_CNT",
                            .secure_boot = {"ABS_DONE_0", "ABS_DONE_1"},
                            .download_disabled = "UART_DOWNLOAD_DIS",
                            .secure_download = {}},
        .required_fields = required_fields,
        .make_efuses = make_efuses,
        .make_virtual_controller = make_virtual_controller,
        .operations = {.check_read_protection = check_read_protection,
                       .uart_download_dis_ends_connection = uart_download_dis_ends_connection},
        .key_commands = &KEY_COMMANDS,
        .chip_commands = &CHIP_COMMANDS,
    };
    return d;
}

}  // namespace orvex::lumet
