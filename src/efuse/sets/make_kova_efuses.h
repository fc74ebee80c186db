#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "efuse/definitions/efuse_fields_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "link/chip_link.h"

namespace orvex {

// How a chip's eFuse set is built.
struct KovaEfusesOptions {
    bool skip_connect = false;  // build from the definitions alone, read nothing from the chip
    bool debug = false;
    bool do_not_confirm = false;
    std::optional<CustomTable> custom_table;  // the user's extra fields
};

// The eFuse set of the chip with key `chip_key` ("sorvin") over the link `kova`. FatalError for
// an unknown key, a link to another chip, secure download mode, or bad definitions.
std::unique_ptr<KovaEfusesBase> make_kova_efuses(std::string_view chip_key, KovaPtr kova,
                                                 const KovaEfusesOptions& options = {});

// The set-up table of a Reed-Solomon chip; FatalError for the classic chip or an unknown key.
struct EfuseSetTraits;
const EfuseSetTraits& efuse_set_traits(std::string_view chip_key);

}  // namespace orvex
