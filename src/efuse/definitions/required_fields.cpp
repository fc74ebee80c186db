#include "efuse/definitions/required_fields.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace orvex {

namespace {

using Chips = std::initializer_list<std::string_view>;

bool one_of(std::string_view chip, Chips chips) {
    return std::find(chips.begin(), chips.end(), chip) != chips.end();
}

template <std::size_t N>
bool one_of(std::string_view chip, const std::array<std::string_view, N>& chips) {
    return std::find(chips.begin(), chips.end(), chip) != chips.end();
}

constexpr std::array<std::string_view, 14> kAllChips{
    {"lumet", "pellix", "quarn", "rostik", "sorvin", "tamsk", "ulvar", "vesko", "wexa", "ysolt",
     "zerret", "bramik", "cadrel", "dovrin"}};
constexpr std::array<std::string_view, 12> kKeyPurposeChips{
    {"pellix", "quarn", "sorvin", "tamsk", "ulvar", "vesko", "wexa", "ysolt", "zerret", "bramik",
     "cadrel", "dovrin"}};

class Builder {
  public:
    void add(std::string name, std::optional<int> bit_len = std::nullopt,
             std::optional<int> block = std::nullopt) {
        fields_.push_back({std::move(name), bit_len, block});
    }
    // Adds prefix + n + suffix for n in [first, last].
    void add_range(const std::string& prefix, int first, int last, const std::string& suffix = "",
                   std::optional<int> bit_len = std::nullopt) {
        for (int n = first; n <= last; ++n) add(prefix + std::to_string(n) + suffix, bit_len);
    }
    std::vector<RequiredField> take() { return std::move(fields_); }

  private:
    std::vector<RequiredField> fields_;
};

void add_identity(Builder& b, std::string_view chip) {
    b.add("WR_DIS", 32);
    b.add("RD_DIS");
    b.add("MAC", 48);
    b.add("CUSTOM_MAC", 48);
    if (chip == "lumet") return;  // its wafer and package versions are calculated
    b.add("BLK_VERSION_MAJOR");
    b.add("BLK_VERSION_MINOR");
    b.add("PKG_VERSION");
    // Where the wafer version is calculated, its parts are listed with their chip below.
    if (chip != "cadrel") b.add("WAFER_VERSION_MAJOR");
    if (!one_of(chip, {"sorvin", "pellix", "quarn"})) b.add("WAFER_VERSION_MINOR");
    if (one_of(chip, {"sorvin", "pellix", "quarn"})) {
        b.add("WAFER_VERSION_MINOR_HI", 1);
        b.add("WAFER_VERSION_MINOR_LO", 3);
    }
    if (chip == "cadrel") {
        b.add("WAFER_VERSION_MAJOR_HI", 1);
        b.add("WAFER_VERSION_MAJOR_LO", 2);
    }
    if (one_of(chip, {"tamsk", "ulvar", "ysolt", "zerret", "bramik"})) b.add("MAC_EXT", 16);
}

// The BLOCK0 fields that a burn holds back to its last step.
void add_postponed(Builder& b, std::string_view chip) {
    if (chip == "lumet") {
        b.add("UART_DOWNLOAD_DIS");
        b.add("ABS_DONE_1");
        b.add("FLASH_CRYPT_CNT", 7);
        return;
    }
    b.add("ENABLE_SECURITY_DOWNLOAD");
    b.add("DIS_DOWNLOAD_MODE");
    b.add("SECURE_BOOT_EN");
    if (chip != "wexa") b.add("SPI_BOOT_CRYPT_CNT", 3);
}

void add_lumet(Builder& b) {
    b.add("MAC_CRC", 8);
    b.add("CUSTOM_MAC_CRC", 8);
    b.add("MAC_VERSION", std::nullopt, 3);  // its record also describes the whole of BLOCK3
    b.add("CHIP_VER_REV1", 1);
    b.add("CHIP_VER_REV2", 1);
    b.add("CHIP_PACKAGE", 3);
    b.add("CHIP_PACKAGE_4BIT", 1);
    for (const char* pad : {"CLK", "Q", "D", "HD", "CS0"})
        b.add(std::string("SPI_PAD_CONFIG_") + pad);
    b.add("ADC_VREF", 5);
    b.add("ADC1_TP_LOW", 7, 3);
    b.add("ADC2_TP_LOW", 7, 3);
    b.add("ADC1_TP_HIGH", 9, 3);
    b.add("ADC2_TP_HIGH", 9, 3);
    b.add("BLK3_PART_RESERVE", std::nullopt, 3);
    b.add("XPD_SDIO_FORCE");
    b.add("XPD_SDIO_REG");
    b.add("XPD_SDIO_TIEH");
    b.add("ABS_DONE_0");
    b.add("BLOCK1", 256, 1);
    b.add("BLOCK2", 256, 2);
}

void add_key_blocks(Builder& b, std::string_view chip, bool cadrel_v3) {
    if (chip == "rostik") {
        b.add("BLOCK_KEY0", 256, 3);
        b.add("XTS_KEY_LENGTH_256");
        b.add("CUSTOM_MAC_USED");
        return;
    }
    if (!one_of(chip, kKeyPurposeChips)) return;
    const int keys = chip == "dovrin" ? 5 : 6;
    const int purpose_len =
        one_of(chip, {"tamsk", "bramik"}) || (chip == "cadrel" && !cadrel_v3) ? 5 : 4;
    b.add_range("KEY_PURPOSE_", 0, keys - 1, "", purpose_len);
    if (cadrel_v3) b.add_range("KEY_PURPOSE_", 0, keys - 1, "_H", 1);
    for (int i = 0; i < keys; ++i) b.add("BLOCK_KEY" + std::to_string(i), 256, 4 + i);
    b.add("BLOCK_USR_DATA", 256, 3);
    b.add("BLOCK_SYS_DATA2", 256, keys + 4);
}

void add_chip_switches(Builder& b, std::string_view chip, bool cadrel_v3) {
    if (chip == "sorvin") b.add("JTAG_SEL_ENABLE");
    if (chip == "quarn") {
        b.add("PSRAM_CAP_3", 1);
        b.add("PSRAM_CAP", 2);
        b.add("DIS_USB_JTAG");
        b.add("DIS_USB_SERIAL_JTAG");
    }
    if (one_of(chip, {"pellix", "quarn"})) {
        b.add("VDD_SPI_FORCE");
        b.add("VDD_SPI_XPD");
        b.add("VDD_SPI_TIEH");
    }
    if (one_of(chip, {"ysolt", "zerret"})) b.add("ECDSA_FORCE_USE_HARDWARE_K");
    if (chip == "tamsk") {
        b.add("RECOVERY_BOOTLOADER_FLASH_SECTOR_HI", 3);
        b.add("RECOVERY_BOOTLOADER_FLASH_SECTOR_LO", 9);
        b.add("BOOTLOADER_ANTI_ROLLBACK_SECURE_VERSION_HI", 1);
        b.add("BOOTLOADER_ANTI_ROLLBACK_SECURE_VERSION_LO", 3);
    }
    if (cadrel_v3) {
        const std::string sector = "RECOVERY_BOOTLOADER_FLASH_SECTOR_";
        b.add(sector + "0_1", 2);
        b.add(sector + "2_2", 1);
        b.add(sector + "3_6", 4);
        b.add(sector + "7_7", 1);
        b.add(sector + "8_10", 3);
        b.add(sector + "11_11", 1);
    }
}

// The calibration fields the ADC report names one by one.
void add_adc_report(Builder& b, std::string_view chip) {
    if (one_of(chip, {"rostik", "sorvin", "quarn", "ulvar", "ysolt", "pellix"}))
        b.add("TEMP_CALIB");
    if (one_of(chip, {"rostik", "sorvin", "quarn", "ulvar"})) b.add("OCODE");
    if (chip == "rostik") {
        for (const char* atten : {"0", "3"}) {
            b.add(std::string("ADC1_INIT_CODE_ATTEN") + atten);
            b.add(std::string("ADC1_CAL_VOL_ATTEN") + atten);
        }
    }
    if (one_of(chip, {"sorvin", "quarn", "ulvar"})) {
        b.add_range("ADC1_INIT_CODE_ATTEN", 0, 3);
        b.add_range("ADC1_CAL_VOL_ATTEN", 0, 3);
    }
    if (chip == "quarn") {
        b.add_range("ADC2_INIT_CODE_ATTEN", 0, 3);
        b.add_range("ADC2_CAL_VOL_ATTEN", 0, 2);
    }
    if (chip == "ulvar") b.add_range("ADC1_INIT_CODE_ATTEN0_CH", 0, 6);
    if (chip == "ysolt") {
        b.add_range("ADC1_AVE_INITCODE_ATTEN", 0, 3);
        b.add_range("ADC1_HI_DOUT_ATTEN", 0, 3);
        b.add_range("ADC1_CH", 0, 4, "_ATTEN0_INITCODE_DIFF");
    }
    if (chip == "pellix") {
        b.add("ADC_CALIB");
        for (const char* level : {"H", "L"})
            for (const char* adc : {"1", "2"})
                b.add_range(std::string("RTCCALIB_V1IDX_A") + adc, 0, 3, level);
    }
}

}  // namespace

std::vector<RequiredField> required_fields(std::string_view definition_name) {
    const bool cadrel_v3 = definition_name == "cadrel_v3.0";
    const std::string_view chip = cadrel_v3 ? std::string_view("cadrel") : definition_name;
    if (!one_of(chip, kAllChips)) return {};

    Builder b;
    add_identity(b, chip);
    add_postponed(b, chip);
    if (chip == "lumet") add_lumet(b);
    add_key_blocks(b, chip, cadrel_v3);
    add_chip_switches(b, chip, cadrel_v3);
    add_adc_report(b, chip);
    return b.take();
}

}  // namespace orvex
