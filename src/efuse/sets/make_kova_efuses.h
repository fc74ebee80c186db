#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "efuse/definitions/efuse_fields_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/sets/efuse_set_options.h"
#include "link/chip_link.h"

namespace orvex {

// The eFuse set of the chip with key `chip_key` ("sorvin") over the link `kova`. FatalError for
// an unknown key, a link to another chip, secure download mode, or bad definitions.
std::unique_ptr<KovaEfusesBase> make_kova_efuses(std::string_view chip_key, KovaPtr kova,
                                                 const EfuseSetOptions& options = {});

// The set-up table of a Reed-Solomon chip; FatalError for the classic chip or an unknown key.
struct EfuseSetTraits;
const EfuseSetTraits& efuse_set_traits(std::string_view chip_key);

}  // namespace orvex
