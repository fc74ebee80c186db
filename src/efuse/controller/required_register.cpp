/*
 * Unwraps an optional register-map entry. Only absence is an error: a stored 0 is returned like
 * other values.
 */
#include "efuse/controller/required_register.h"

#include <string>

#include "core/fatal_error.h"

namespace orvex {

std::uint32_t required_register(const std::optional<std::uint32_t>& value, const char* name) {
    if (!value) {
        throw FatalError(std::string("The register map of this chip has no ") + name);
    }
    return *value;
}

}  // namespace orvex
