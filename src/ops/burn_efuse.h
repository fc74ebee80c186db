#pragma once

#include <string>
#include <vector>

#include "efuse/bit_string.h"
#include "efuse/model/efuse_value.h"

namespace orvex {

class EfuseFieldBase;
class KovaEfusesBase;

// One field's new value as stage_efuse_values staged it.
struct StagedValue {
    std::string given_name;
    EfuseFieldBase* field;
    EfuseValue value;
    BitString new_bits;
};

// The staging of burn-efuse: stages each new value in its field, telling through the set what it
// stages (a staging scope keeps that quiet), and refuses settings the chip calls incompatible
// unless `force`. Values that come checked are not checked again; texts are formatted by the
// field. A refusal may leave part staged: callers keep a StagedDataGuard.
std::vector<StagedValue> stage_efuse_values(KovaEfusesBase& efuses,
                                            const EfuseNameValuePairs& name_value_pairs,
                                            bool force = false);

// Lists, stages and burns new values of named fields, then reads them back and checks them.
// Values are what the value checker made of the command-line texts; texts from library callers
// go through the field's own formatting. `force` lets settings the chip calls incompatible pass.
// In batch mode only the staging is done.
void burn_efuse(KovaEfusesBase& efuses, const EfuseNameValuePairs& name_value_pairs,
                bool force = false);

}  // namespace orvex
