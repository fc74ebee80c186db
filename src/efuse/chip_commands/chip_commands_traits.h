#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvex {

// set-flash-voltage: the switches of the chip's flash supply regulator and how its messages read.
struct FlashVoltageTraits {
    // The command is offered but every request is refused (the chip cannot take it).
    bool refuses_every_request = false;
    std::string_view supply{};           // the regulator's name in messages ("VDD_SPI")
    std::string_view force_field{};      // burned by every request
    std::string_view regulator_field{};  // the regulator is on
    std::string_view tieh_field{};       // 3.3 V instead of 1.8 V
    // The refusals and the last line of the "OFF" and "1.8V" explanations end with a full stop.
    bool full_stops = true;
    std::string_view help{};
    std::string_view short_help{};
};

// How adc-info reports the chip's calibration values.
enum class AdcReportForm {
    not_supported,        // "Not supported yet." only
    fixed_lines,          // the block version, then `lines` from the threshold on
    calibration_listing,  // the block version, then every calibration field from the threshold on
    reference_voltage,    // the reference voltage, then `lines` while `readings_flag` is set
};

// One line of a fixed report. With a field: the label and the field's value as two items (the
// log joins them with one blank), or as one text with `unit` after the value. Without a field:
// the label alone (an empty label: an empty line).
struct AdcReportLine {
    std::string label;
    std::string field{};
    bool one_item = false;
    std::string unit{};
};

struct AdcReport {
    AdcReportForm form = AdcReportForm::not_supported;
    int min_block_version = 0;      // fixed_lines and calibration_listing
    bool empty_line_first = false;  // before the block version line
    // The report's lines, made when a report is printed rather than for every chip at start-up.
    std::vector<AdcReportLine> (*lines)() = nullptr;
    std::string_view vref_field{};     // reference_voltage: raw 0 means not calibrated
    std::string_view readings_flag{};  // reference_voltage: the readings are stored
};

// The custom MAC commands where a chip differs from the shared forms.
struct CustomMacTraits {
    // get-custom-mac shows the address only while this version field is above 0.
    std::string_view version_field{};
    // burn-custom-mac also sets this flag, so the chip uses the custom address.
    std::string_view used_flag{};
};

// The chip's own forms of set-flash-voltage, adc-info and the custom MAC commands.
struct ChipCommandsTraits {
    const FlashVoltageTraits* flash_voltage = nullptr;  // absent: no set-flash-voltage
    AdcReport adc_report{};
    CustomMacTraits custom_mac{};
};

}  // namespace orvex
