#pragma once

#include <memory>

#include "efuse/chip_description.h"
#include "efuse/chip_parts.h"
#include "efuse/model/kova_efuses_base.h"
#include "link/chip_link.h"

namespace orvex {

// The eFuse set of the chip `chip` over the link `kova`: the chip's own set class where it has
// one, else the Reed-Solomon set built from its tables. FatalError for a link to another chip,
// secure download mode, or bad definitions.
std::unique_ptr<KovaEfusesBase> make_kova_efuses(const ChipDescription& chip, KovaPtr kova,
                                                 const RunOptions& options = {});

}  // namespace orvex
