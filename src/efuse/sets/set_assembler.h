#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "efuse/chip_description.h"
#include "efuse/definitions/efuse_fields_base.h"
#include "efuse/model/efuse_block.h"
#include "efuse/model/kova_efuses_base.h"

namespace orvex {

// The steps every chip's eFuse set is assembled from: load the chip's definitions and tables,
// vet the chip link, build the blocks, turn record lists into fields, and add a list that was left
// out when one of its fields is asked for by name. Each set keeps one, working on the set itself.
class SetAssembler {
  public:
    SetAssembler(KovaEfusesBase& efuses, const ChipDescription& chip)
        : efuses_(efuses), chip_(chip) {}

    // Loads the definitions (the revision file `revision` when given) with the custom table and
    // the chip's tables into the set, then fails unless the link is a chip of this family.
    void load(const std::optional<CustomTable>& custom_table,
              const std::optional<std::string>& revision = std::nullopt);
    // Fails when the chip runs in secure download mode (its eFuses cannot be read then); nothing
    // is asked with skip_connect.
    void check_secure_download_mode();
    // One block per row of the block table, each read from the chip unless skip_connect.
    void build_blocks(BlockCoding coding, std::vector<RegisterRange> also_read = {});
    // Fields for every record of `records`, appended in list order.
    void append_fields(const std::vector<Field>& records);
    // The field named `name`; failing that, every list of `deferred` that has a record of that
    // name is appended whole and the search is repeated. EfuseNotFound when nothing matches.
    EfuseFieldBase& lookup_or_add(const std::string& name,
                                  std::initializer_list<const std::vector<Field>*> deferred);
    // True when the display value of field `name` is not zero.
    bool is_set(const std::string& name);

    const ChipDescription& chip() const { return chip_; }

  private:
    KovaEfusesBase& efuses_;
    const ChipDescription& chip_;
};

}  // namespace orvex
