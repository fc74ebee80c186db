/*
 * Prints a calibration report in the form picked by the report table. The reference-voltage form
 * is handled on its own; the fixed-lines and listing forms first print the block version and stop
 * there when it is below the table's minimum. Field lookups and text building for fixed lists come
 * before the first print, so a missing field ends the command with no partial report.
 */
#include "ops/adc_info.h"

#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/chip_commands/chip_commands_traits.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"

namespace orvex::commands {
namespace {

constexpr std::size_t kListingNameWidth = 30;

// The field a report names; the chip's definitions must hold it.
EfuseFieldBase& report_field(KovaEfusesBase& efuses, const std::string& name) {
    try {
        return efuses[name];
    } catch (const EfuseNotFound&) {
        throw FatalError("The calibration eFuse " + name +
                         " that adc-info shows is missing from this chip's eFuse definitions.");
    }
}

std::vector<AdcReportLine> report_lines(const AdcReport& report) {
    // A table may carry no line function; calling an empty one would fail, so it counts as an
    // empty list.
    return report.lines ? report.lines() : std::vector<AdcReportLine>{};
}

// The report's lines as text, every field looked up first.
std::vector<std::string> line_texts(KovaEfusesBase& efuses,
                                    const std::vector<AdcReportLine>& lines) {
    // Runs parallel to `lines`, entry by entry; a null pointer marks a line that is just its
    // label.
    std::vector<EfuseFieldBase*> fields;
    for (const AdcReportLine& line : lines) {
        fields.push_back(line.field.empty() ? nullptr : &report_field(efuses, line.field));
    }
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const AdcReportLine& line = lines[i];
        if (fields[i] == nullptr) {
            texts.push_back(line.label);
            continue;
        }
        // Two items of one line are joined by one blank; one item has none.
        const std::string value = value_text(fields[i]->get());
        // With label "A:", value 5 and unit "mV" the text is "A: 5mV", or "A:5mV" when the line is
        // one item.
        texts.push_back(line.label + (line.one_item ? "" : " ") + value + line.unit);
    }
    return texts;
}

void print_lines(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) log::print_text(text);
}

void print_calibration_listing(KovaEfusesBase& efuses) {
    std::vector<std::string> texts;
    for (const auto& field : efuses.efuses) {
        if (field->category != "calibration") continue;
        std::string name = field->name;
        // A name of 12 characters gets 18 blanks; one of 30 or more stays whole and pushes its
        // value to the right.
        if (name.size() < kListingNameWidth) name.append(kListingNameWidth - name.size(), ' ');
        // The padded name with " = ", then the value: two items of one line.
        texts.push_back(name + " = " + " " + value_text(field->get()));
    }
    print_lines(texts);
}

void print_reference_voltage(KovaEfusesBase& efuses, const AdcReport& report) {
    const std::string vref_name(report.vref_field);
    EfuseFieldBase& vref = report_field(efuses, vref_name);
    EfuseFieldBase& flag = report_field(efuses, std::string(report.readings_flag));
    // Raw bits decide here, and for the voltage below, whether a value is present; with the flag
    // at 0 the readings are left out and their fields are not looked up.
    const bool readings = !value_integer(flag.get_raw()).is_zero();
    // The readings are looked up before the first line is printed.
    const std::vector<std::string> reading_lines =
        readings ? line_texts(efuses, report_lines(report)) : std::vector<std::string>{};
    if (value_integer(vref.get_raw()).is_zero()) {
        log::print_text("ADC VRef calibration: None (1100mV nominal)");
    } else {
        log::print_text("ADC VRef calibration: " + value_text(vref.get()) + "mV");
    }
    print_lines(reading_lines);
}

}  // namespace

void adc_info(KovaEfusesBase& efuses, const AdcReport& report) {
    switch (report.form) {
        case AdcReportForm::not_supported:
            log::print_text("Not supported yet.");
            return;
        case AdcReportForm::reference_voltage:
            print_reference_voltage(efuses, report);
            return;
        case AdcReportForm::fixed_lines:
        case AdcReportForm::calibration_listing:
            break;
    }
    const int block_version = efuses.get_block_version();
    const bool above = block_version >= report.min_block_version;
    // The listing form walks the chip's own fields and needs no lookup by name, so the texts stay
    // empty for it, as they do below the minimum version.
    const std::vector<std::string> texts = above && report.form == AdcReportForm::fixed_lines
                                               ? line_texts(efuses, report_lines(report))
                                               : std::vector<std::string>{};
    if (report.empty_line_first) log::print_text("");
    log::print("Block version:", block_version);
    if (!above) return;
    if (report.form == AdcReportForm::calibration_listing) {
        print_calibration_listing(efuses);
    } else {
        print_lines(texts);
    }
}

}  // namespace orvex::commands
