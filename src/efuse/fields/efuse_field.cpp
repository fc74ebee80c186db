/*
 * Turns a chip's field records into field objects and gives the special field classes their shared
 * helpers. convert() needs two matches, the chip's own list of class types and then the fixed
 * table of makers, and a record that misses either becomes a plain field. The helpers reach other
 * fields of the same set by name through the parent, which is how a value spread over several
 * fields is read and saved.
 */
#include "efuse/fields/efuse_field.h"

#include <algorithm>

#include "core/log.h"
#include "efuse/fields/calibration_fields.h"
#include "efuse/fields/efuse_key_purpose_field.h"
#include "efuse/fields/efuse_mac_field.h"
#include "efuse/fields/efuse_spi_pin_field.h"
#include "efuse/fields/split_value_fields.h"
#include "efuse/model/kova_efuses_base.h"

namespace orvex {
namespace {

using FieldMaker = std::unique_ptr<EfuseFieldBase> (*)(KovaEfusesBase& parent, const Field& record,
                                                       const FieldTraits& traits);

struct FieldClass {
    std::string_view class_type;
    FieldMaker make;
};

// Every special field class by class type; a chip's traits say which of them it uses.
constexpr FieldClass kFieldClasses[] = {
    {"mac", make_field<EfuseMacField>},
    {"keypurpose", make_key_purpose_field},
    {"t_sensor", make_field<EfuseTempSensor>},
    {"adc_tp", make_field<EfuseAdcPointCalibration>},
    {"vref", make_field<EfuseVRefField>},
    {"spipin", make_field<EfuseSpiPinField>},
    {"wafer", make_field<EfuseWafer>},
    {"pkg", make_field<EfusePkg>},
    {"psram_cap", make_field<EfusePsramCap>},
    {"recovery_bootloader", make_field<EfuseBtldrRecoveryField>},
    {"bootloader_anti_rollback", make_field<EfuseBtldrAntiRollbackField>},
};

}  // namespace

// Only a reference to the traits is kept, so they must outlive the field.
EfuseField::EfuseField(KovaEfusesBase& parent_set, const Field& record,
                       const FieldTraits& chip_traits)
    : EfuseFieldBase(parent_set, record), traits(chip_traits) {}

std::unique_ptr<EfuseFieldBase> EfuseField::convert(KovaEfusesBase& parent, const Field& record,
                                                    const FieldTraits& traits) {
    const auto& chip_types = traits.class_types;
    // The chip's list comes first: a "wafer" record on a chip that lists only RS_CLASS_TYPES stays
    // plain, although the table below has a row for it.
    if (std::find(chip_types.begin(), chip_types.end(), record.class_type) != chip_types.end()) {
        for (const FieldClass& row : kFieldClasses) {
            if (row.class_type == record.class_type) return row.make(parent, record, traits);
        }
    }
    return make_field<EfuseField>(parent, record, traits);
}

std::string EfuseField::with_name(std::string_view message) const {
    std::string out(message);
    constexpr std::string_view kPlaceholder = "{name}";
    // Only the first placeholder is replaced; a message without one comes back unchanged.
    if (auto at = out.find(kPlaceholder); at != std::string::npos) {
        out.replace(at, kPlaceholder.size(), name);
    }
    return out;
}

std::uint64_t EfuseField::field_value(std::string_view field_name, bool from_read) {
    // This goes through the other field's own get(), so a class that overrides it supplies its
    // shown value, not its raw bits.
    return value_integer(parent->lookup(std::string(field_name)).get(from_read)).to_uint64();
}

void EfuseField::save_part(std::string_view part, std::uint64_t value) {
    EfuseFieldBase& field = parent->lookup(std::string(part));
    field.save(BigInt::from_uint64(value));
    // Logged after the save so that the pending bits already hold the new value.
    parent->narrate("\t    - '" + field.name + "' " + field.get_bitstring().text() + " -> " +
                    field.get_bitstring(false).text());
}

std::unique_ptr<EfuseFieldBase> make_key_purpose_field(KovaEfusesBase& parent, const Field& record,
                                                       const FieldTraits& traits) {
    // EfuseKeyPurposeField dereferences the table in its constructor, so a null one has to be
    // caught here.
    if (traits.key_purposes == nullptr) return make_field<EfuseField>(parent, record, traits);
    return make_field<EfuseKeyPurposeField>(parent, record, traits);
}

}  // namespace orvex
