#pragma once

#include <cstdint>
#include <optional>

namespace orvex {

// The value of a register-map entry a controller cannot work without; FatalError naming the
// entry when the chip's map lacks it.
std::uint32_t required_register(const std::optional<std::uint32_t>& value, const char* name);

}  // namespace orvex

// Reads `member` of the register map `regs`, naming it in the error when it is missing.
#define REQUIRED_REG(regs, member) ::orvex::required_register((regs).member, #member)
