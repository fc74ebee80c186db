#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvex {

class KovaEfusesBase;
struct KeyCommandsTraits;

// Writes the chip's state as a manifest that apply-config takes unchanged: the chip family, every
// manifest field that is not blank (with `all`, every one, as a template to edit), the keys with
// their purposes (never key bytes) and the custom MAC. Read-protected values are left out and
// listed in a comment. Without `file` the manifest goes to the console log.
void export_config(KovaEfusesBase& efuses, const KeyCommandsTraits* key_traits, bool all,
                   const std::optional<std::filesystem::path>& file = std::nullopt);

}  // namespace orvex
