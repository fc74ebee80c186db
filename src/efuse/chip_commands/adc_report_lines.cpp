/*
 * Builds the label and field-name pairs of adc-info reports; no eFuse is read here, as a line
 * carries its field by name. Numbered lines pass through value_line and padded_label, so labels
 * that fit one width get their equals signs in one column. The add_ functions append to the
 * caller's list, so the order of calls is the order of the lines.
 */
#include "efuse/chip_commands/adc_report_lines.h"

namespace orvex {

std::string padded_label(std::string_view label, std::size_t width) {
    std::string text(label);
    // A longer label is kept whole: "ADC OCode" gains three blanks at width 12, none at width 5.
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text + "= ";
}

AdcReportLine value_line(std::string_view label, std::size_t width, std::string field) {
    return AdcReportLine{padded_label(label, width), std::move(field)};
}

AdcReportLine heading_line(std::string text) {
    return AdcReportLine{std::move(text)};
}

AdcReportLine temperature_line() {
    return AdcReportLine{"Temperature Sensor Calibration = ", "TEMP_CALIB", true, "C"};
}

std::vector<AdcReportLine> ocode_report_start(std::size_t ocode_width) {
    return {temperature_line(), value_line("ADC OCode", ocode_width, "OCODE"),
            heading_line("ADC1:")};
}

void add_numbered_lines(std::vector<AdcReportLine>& lines, std::string_view field_prefix,
                        std::string_view head, int first, int last, std::string_view tail,
                        std::size_t width) {
    // A `last` below `first` adds no line.
    for (int n = first; n <= last; ++n) {
        const std::string label = std::string(head) + std::to_string(n) + std::string(tail);
        lines.push_back(value_line(label, width, std::string(field_prefix) + label));
    }
}

void add_attenuation_lines(std::vector<AdcReportLine>& lines, std::string_view adc,
                           int last_init_code, int last_cal_vol, std::size_t width) {
    const std::string prefix = std::string(adc) + "_";
    add_numbered_lines(lines, prefix, "INIT_CODE_ATTEN", 0, last_init_code, "", width);
    add_numbered_lines(lines, prefix, "CAL_VOL_ATTEN", 0, last_cal_vol, "", width);
}

}  // namespace orvex
