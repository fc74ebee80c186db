#pragma once

#include <optional>
#include <string>
#include <vector>

#include "efuse/chip_description.h"
#include "efuse/chip_parts.h"
#include "efuse/controller/rs_kova_efuses.h"
#include "efuse/sets/set_assembler.h"

namespace orvex {

// The eFuse set of a Reed-Solomon chip (every chip but the classic one), built from the chip's
// definitions, block table and register map. One class for all of them: the chip's description
// holds what differs.
class RsChipEfuses : public RsKovaEfuses {
  public:
    RsChipEfuses(const ChipDescription& chip, KovaPtr kova, bool skip_connect = false,
                 bool debug = false, bool do_not_confirm = false,
                 const std::optional<CustomTable>& custom_table = std::nullopt);

    const EfuseSetTraits& traits;

    // Also finds the calibration fields left out at construction, adding their whole list.
    EfuseFieldBase& lookup(const std::string& name) override;
    std::vector<std::string> postponed_block0_fields() const override;
    std::string summary() override;
    bool is_efuses_incompatible_for_burn() override;

  private:
    SetAssembler assembler_;
};

}  // namespace orvex
