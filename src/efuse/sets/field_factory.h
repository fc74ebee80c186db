#pragma once

#include <memory>
#include <string_view>

#include "efuse/definitions/field.h"
#include "efuse/model/efuse_field_base.h"

namespace orvex {

class KovaEfusesBase;

// The field of chip `chip_key`'s class for `record`, with its first value.
std::unique_ptr<EfuseFieldBase> make_chip_field(KovaEfusesBase& efuses, std::string_view chip_key,
                                                const Field& record);

}  // namespace orvex
