/*
 * Completes a field record from its own data. One half expands a bare type prefix into a full type
 * string from the field's width; the other derives a display category and class type from the
 * field's name through an ordered rule table. The halves are independent: the type step reads only
 * `type` and `bit_len`, the naming step only `name`, so they can run in either order. A width that
 * does not fit the type throws, while a name that no rule matches leaves the record as it was.
 */
#include "efuse/definitions/field.h"

#include <array>
#include <string_view>

#include "efuse/definitions/definition_error.h"

namespace orvex {

// The width is in bits, but "bytes" counts bytes: ("bytes", 256) gives "bytes:32", and 12 bits
// throw.
std::string make_type_string(const std::string& prefix, int bit_len) {
    const std::string len = std::to_string(bit_len);
    if (prefix == "bytes") {
        if (bit_len % 8 != 0)
            throw DefinitionError("bit_len (" + len + ") must be divisible by 8 for bytes type");
        return "bytes:" + std::to_string(bit_len / 8);
    }
    if (prefix == "uint") return "uint:" + len;
    if (prefix == "bool") {
        if (bit_len != 1) throw DefinitionError("bit_len must be 1 for bool type, got " + len);
        return "bool";
    }
    throw DefinitionError("Unknown type prefix: " + prefix + ". Must be bytes, uint, or bool");
}

// A type with a colon is already complete and stays as it is, so a second call changes nothing.
// "bool" has no colon and merely has its width checked again.
Field& Field::complete_type() {
    if (!type.empty() && type.find(':') == std::string::npos)
        type = make_type_string(type, bit_len);
    return *this;
}

namespace {

bool contains_any(std::string_view name, std::initializer_list<std::string_view> parts) {
    for (auto part : parts)
        if (name.find(part) != std::string_view::npos) return true;
    return false;
}

// Sees only names that reached the general security rule. An empty result means no special class.
std::string security_class(std::string_view name) {
    if (name.starts_with("KEY_PURPOSE")) return "keypurpose";
    if (contains_any(name, {"SPI_BOOT_CRYPT_CNT", "SECURE_VERSION"})) return "bitcount";
    return "";
}

// The exact name ADC_VREF must be tested before the "ADC" substring, which would give it "adc_tp".
std::string calibration_class(std::string_view name) {
    if (name == "ADC_VREF") return "vref";
    if (contains_any(name, {"ADC", "LDO", "DBIAS", "_HVT"})) return "adc_tp";
    if (name == "TEMP_CALIB") return "t_sensor";
    return "";
}

// The naming rules, tried in order; the first that matches decides.
struct CategoryRule {
    bool (*matches)(std::string_view name);
    const char* category;
    // Null leaves the record's class type untouched; a function's result is stored even when it is
    // empty.
    std::string (*class_type)(std::string_view name);
};

// Order carries meaning, as many names match several rules: FLASH_CRYPT_CNT must come before
// FLASH, and BLOCK_KEY0 before the general KEY rule. Keep the array size equal to the number of
// rules, since a surplus element would have a null `matches`.
const std::array<CategoryRule, 12> CATEGORY_RULES = {{
    {[](std::string_view n) { return n.starts_with("SPI_PAD_CONFIG"); }, "spi pad", nullptr},
    {[](std::string_view n) { return contains_any(n, {"USB"}); }, "usb", nullptr},
    {[](std::string_view n) { return contains_any(n, {"WDT"}); }, "wdt", nullptr},
    {[](std::string_view n) { return contains_any(n, {"JTAG"}); }, "jtag", nullptr},
    {[](std::string_view n) { return contains_any(n, {"FLASH_CRYPT_CNT"}); }, "security",
     [](std::string_view) { return std::string("bitcount"); }},
    {[](std::string_view n) {
         return contains_any(n, {"FLASH", "FORCE_SEND_RESUME"});
     },
     "flash", nullptr},
    {[](std::string_view n) {
         return contains_any(n, {"VDD_SPI_", "XPD"});
     },
     "vdd", nullptr},
    {[](std::string_view n) { return contains_any(n, {"MAC"}); }, "MAC",
     [](std::string_view n) {
         return std::string(n == "MAC" || n == "CUSTOM_MAC" || n == "MAC_EXT" ? "mac" : "");
     }},
    {[](std::string_view n) {
         return contains_any(n, {"BLOCK_KEY0", "BLOCK_KEY1", "BLOCK_KEY2", "BLOCK_KEY3",
                                 "BLOCK_KEY4", "BLOCK_KEY5", "BLOCK1", "BLOCK2"});
     },
     "security", [](std::string_view) { return std::string("keyblock"); }},
    {[](std::string_view n) {
         return contains_any(
             n, {"KEY", "SECURE", "DOWNLOAD", "SPI_BOOT_CRYPT_CNT", "KEY_PURPOSE", "SECURE_VERSION",
                 "DPA", "ECDSA", "ENCRYPT", "DECRYPT", "ABS_DONE"});
     },
     "security", security_class},
    {[](std::string_view n) {
         return contains_any(n, {"VERSION", "WAFER", "_ID", "PKG", "PACKAGE", "REV"});
     },
     "identity",
     [](std::string_view n) { return std::string(n == "OPTIONAL_UNIQUE_ID" ? "keyblock" : ""); }},
    {[](std::string_view n) {
         return contains_any(
             n, {"ADC", "LDO", "DBIAS", "_HVT", "CALIB", "OCODE", "TEMPERATURE", "LSLP", "DSLP"});
     },
     "calibration", calibration_class},
}};

}  // namespace

// SECURE_VERSION, for example, stops at the security rule and becomes "bitcount"; the later
// VERSION rule never sees it.
void assign_category_and_class_type(Field& field) {
    for (const auto& rule : CATEGORY_RULES) {
        if (!rule.matches(field.name)) continue;
        field.category = rule.category;
        if (rule.class_type) field.class_type = rule.class_type(field.name);
        return;
    }
}

}  // namespace orvex
