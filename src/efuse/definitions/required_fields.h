#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvex {

// A field that the program looks up by name in a chip's definition file, with what the code
// relies on: its width (absent: any width) and, for a few fields, the block it must lie in.
// Calculated fields (those the loaders add themselves) are not listed; the parts they are
// computed from are.
struct RequiredField {
    std::string name;
    std::optional<int> bit_len{};
    std::optional<int> block{};
};

// A chip's list of required fields, built from the parts that chips share plus its own names.
class RequiredFields {
  public:
    RequiredFields& add(std::string name, std::optional<int> bit_len = std::nullopt,
                        std::optional<int> block = std::nullopt);
    // Adds prefix + n + suffix for n in [first, last].
    RequiredFields& add_range(const std::string& prefix, int first, int last,
                              const std::string& suffix = "",
                              std::optional<int> bit_len = std::nullopt);
    std::vector<RequiredField> take() { return std::move(fields_); }

  private:
    std::vector<RequiredField> fields_;
};

// How a Reed-Solomon chip stores its wafer version.
enum class WaferVersionParts {
    whole,        // WAFER_VERSION_MAJOR and WAFER_VERSION_MINOR
    split_minor,  // the minor version in a high and a low part
    split_major,  // the major version in a high and a low part
};

// The protection words and the MAC fields every chip has.
void add_protection_and_mac(RequiredFields& fields);
// Block, package and wafer versions of a Reed-Solomon chip, and MAC_EXT where it has one.
void add_rs_identity(RequiredFields& fields, WaferVersionParts wafer, bool mac_ext);
// The BLOCK0 fields a Reed-Solomon chip's burn holds back to its last step.
void add_rs_postponed(RequiredFields& fields, bool spi_boot_crypt_cnt = true);
// The key blocks with their key-purpose fields (`purpose_len` bits each; with
// `purpose_high_bits`, a one-bit "_H" part each as well), the user data block and the system
// data block after the keys.
void add_key_purpose_blocks(RequiredFields& fields, int keys, int purpose_len,
                            bool purpose_high_bits = false);
// The initial codes (attenuations 0 to `last_init_code`) and calibration voltages (0 to
// `last_cal_vol`) of the converter `adc` ("ADC1").
void add_adc_attenuations(RequiredFields& fields, const std::string& adc, int last_init_code,
                          int last_cal_vol);
// The flash supply switches of the chips that can set the flash voltage.
void add_vdd_spi(RequiredFields& fields);

}  // namespace orvex
