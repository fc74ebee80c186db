/*
 * Assembles the list of fields a chip's definition must contain. Each helper appends one group of
 * names to the list its caller passes in, so a chip's list is the sum of the helpers called for it
 * plus its own additions. Entries keep the order of the calls, and a name added twice is listed
 * twice. Nothing is looked up or compared here.
 */
#include "efuse/definitions/required_fields.h"

#include <utility>

namespace orvex {

RequiredFields& RequiredFields::add(std::string name, std::optional<int> bit_len,
                                    std::optional<int> block) {
    fields_.push_back({std::move(name), bit_len, block});
    return *this;
}

// Both ends are included, and a `last` below `first` adds nothing. The entries carry no block
// requirement.
RequiredFields& RequiredFields::add_range(const std::string& prefix, int first, int last,
                                          const std::string& suffix, std::optional<int> bit_len) {
    for (int n = first; n <= last; ++n) add(prefix + std::to_string(n) + suffix, bit_len);
    return *this;
}

void add_protection_and_mac(RequiredFields& fields) {
    fields.add("WR_DIS", 32);
    fields.add("RD_DIS");
    fields.add("MAC", 48);
    fields.add("CUSTOM_MAC", 48);
}

void add_rs_identity(RequiredFields& fields, WaferVersionParts wafer, bool mac_ext) {
    fields.add("BLK_VERSION_MAJOR");
    fields.add("BLK_VERSION_MINOR");
    fields.add("PKG_VERSION");
    // Where the wafer version is calculated, the parts it is calculated from are required.
    if (wafer != WaferVersionParts::split_major) fields.add("WAFER_VERSION_MAJOR");
    // Only one of the two versions can be split; the other is still required whole. The split
    // minor version has 1 + 3 bits, the split major one 1 + 2.
    if (wafer == WaferVersionParts::split_minor) {
        fields.add("WAFER_VERSION_MINOR_HI", 1);
        fields.add("WAFER_VERSION_MINOR_LO", 3);
    } else {
        fields.add("WAFER_VERSION_MINOR");
    }
    if (wafer == WaferVersionParts::split_major) {
        fields.add("WAFER_VERSION_MAJOR_HI", 1);
        fields.add("WAFER_VERSION_MAJOR_LO", 2);
    }
    if (mac_ext) fields.add("MAC_EXT", 16);
}

void add_rs_postponed(RequiredFields& fields, bool spi_boot_crypt_cnt) {
    fields.add("ENABLE_SECURITY_DOWNLOAD");
    fields.add("DIS_DOWNLOAD_MODE");
    fields.add("SECURE_BOOT_EN");
    if (spi_boot_crypt_cnt) fields.add("SPI_BOOT_CRYPT_CNT", 3);
}

// With 6 keys, this requires KEY_PURPOSE_0 to KEY_PURPOSE_5 and BLOCK_KEY0 to BLOCK_KEY5 in blocks
// 4 to 9, which puts BLOCK_SYS_DATA2 in block 10.
void add_key_purpose_blocks(RequiredFields& fields, int keys, int purpose_len,
                            bool purpose_high_bits) {
    fields.add_range("KEY_PURPOSE_", 0, keys - 1, "", purpose_len);
    if (purpose_high_bits) fields.add_range("KEY_PURPOSE_", 0, keys - 1, "_H", 1);
    for (int i = 0; i < keys; ++i) fields.add("BLOCK_KEY" + std::to_string(i), 256, 4 + i);
    fields.add("BLOCK_USR_DATA", 256, 3);
    fields.add("BLOCK_SYS_DATA2", 256, keys + 4);
}

// The bounds are the last attenuation numbers, not counts: 3 asks for the four names ending in 0
// to 3. Any width is accepted.
void add_adc_attenuations(RequiredFields& fields, const std::string& adc, int last_init_code,
                          int last_cal_vol) {
    fields.add_range(adc + "_INIT_CODE_ATTEN", 0, last_init_code);
    fields.add_range(adc + "_CAL_VOL_ATTEN", 0, last_cal_vol);
}

void add_vdd_spi(RequiredFields& fields) {
    fields.add("VDD_SPI_FORCE");
    fields.add("VDD_SPI_XPD");
    fields.add("VDD_SPI_TIEH");
}

}  // namespace orvex
