#pragma once

#include <optional>
#include <string>
#include <vector>

#include "chips/lumet/controller_efuses.h"
#include "efuse/sets/set_assembler.h"

namespace orvex::lumet {

// The eFuse set of the classic chip: four blocks whose coding (none or 3/4) is itself an eFuse,
// key blocks as wide as that coding leaves them, and the custom MAC and ADC calibration fields
// only when the chip has them.
class KovaEfuses : public LumetControllerEfuses {
  public:
    explicit KovaEfuses(KovaPtr kova, bool skip_connect = false, bool debug = false,
                        bool do_not_confirm = false,
                        const std::optional<CustomTable>& custom_table = std::nullopt);

    // Also finds the custom MAC and ADC calibration fields, adding their whole lists.
    EfuseFieldBase& lookup(const std::string& name) override;
    std::vector<std::string> postponed_block0_fields() const override;
    // How the flash supply voltage is chosen.
    std::string summary() override;

  private:
    SetAssembler assembler_;
};

}  // namespace orvex::lumet
