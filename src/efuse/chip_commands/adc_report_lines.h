#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "efuse/chip_commands/chip_commands_traits.h"

namespace orvex {

// Builders of the fixed adc-info lists that the chips' tables are made of.

// The label padded with blanks to `width` characters, then "= ".
std::string padded_label(std::string_view label, std::size_t width);
// A label padded to `width` and the value of `field`.
AdcReportLine value_line(std::string_view label, std::size_t width, std::string field);
// A line of its own ("ADC1:"; an empty text: an empty line).
AdcReportLine heading_line(std::string text);
// "Temperature Sensor Calibration = " with TEMP_CALIB and "C", as one text.
AdcReportLine temperature_line();
// The start of the lists of the chips with an offset code: the temperature line, "ADC OCode"
// padded to `ocode_width` with OCODE, and "ADC1:".
std::vector<AdcReportLine> ocode_report_start(std::size_t ocode_width);
// Lines head + n + tail for n from `first` to `last`, each padded to `width`, with the field
// named field_prefix + its label.
void add_numbered_lines(std::vector<AdcReportLine>& lines, std::string_view field_prefix,
                        std::string_view head, int first, int last, std::string_view tail,
                        std::size_t width);
// The initial codes (attenuations 0 to `last_init_code`) and calibration voltages (0 to
// `last_cal_vol`) of the converter `adc` ("ADC1").
void add_attenuation_lines(std::vector<AdcReportLine>& lines, std::string_view adc,
                           int last_init_code, int last_cal_vol, std::size_t width);

}  // namespace orvex
