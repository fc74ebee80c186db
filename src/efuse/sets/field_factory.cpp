#include "efuse/sets/field_factory.h"

namespace orvex {

std::unique_ptr<EfuseFieldBase> make_chip_field(KovaEfusesBase& efuses, std::string_view chip_key,
                                                const Field& record) {
    (void)chip_key;
    return EfuseFieldBase::create<EfuseFieldBase>(efuses, record);
}

}  // namespace orvex
