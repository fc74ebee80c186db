#pragma once

#include "efuse/model/efuse_value.h"

namespace orvex {

class KovaEfusesBase;

// Lists, stages and burns new values of named fields, then reads them back and checks them.
// Values are what the value checker made of the command-line texts; texts from library callers
// go through the field's own formatting. `force` lets settings the chip calls incompatible pass.
// In batch mode only the staging is done.
void burn_efuse(KovaEfusesBase& efuses, const EfuseNameValuePairs& name_value_pairs,
                bool force = false);

}  // namespace orvex
