#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvex {

// The bytes as two lowercase hexadecimal digits each, in order, joined by `separator`.
std::string hexify(std::span<const std::uint8_t> data, std::string_view separator = "");

// The number of 1 bits in `value`.
int popcnt(std::uint64_t value);

// Fails with "Found repeated ['A', ...] in the name list." when a name is given more than once
// (each occurrence after the first is listed).
void check_duplicate_name_in_list(const std::vector<std::string>& names);

// An SDK configuration file ("NAME=value" lines). An option's value is true for "y", else its
// text without surrounding double quotes; an option not in the file reads as false.
class SdkConfig {
  public:
    using Value = std::variant<bool, std::string>;

    explicit SdkConfig(const std::optional<std::filesystem::path>& path = std::nullopt);

    Value operator[](const std::string& name) const;
    Value get(const std::string& name) const { return (*this)[name]; }

  private:
    std::map<std::string, Value> options_;
};

}  // namespace orvex
