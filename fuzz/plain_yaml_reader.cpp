// The quick reader of the definition files' plain layout against libyaml: whatever text the quick
// reader takes must be read by libyaml into the very same tree (kinds, texts, quoting, keys and
// lines); a difference aborts. Texts the quick reader leaves alone are libyaml's to judge.
#include "efuse/definitions/plain_yaml_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/fatal_error.h"
#include "efuse/definitions/yaml_document.h"

namespace {

bool same_tree(const orvex::YamlNode& a, const orvex::YamlNode& b) {
    if (a.kind != b.kind || a.text != b.text || a.quoted != b.quoted || a.line != b.line ||
        a.entries.size() != b.entries.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        const orvex::YamlEntry& x = a.entries[i];
        const orvex::YamlEntry& y = b.entries[i];
        if (x.key != y.key || x.line != y.line || !same_tree(x.value, y.value)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<orvex::YamlNode> quick = orvex::read_plain_yaml(text);
    if (!quick) return 0;
    try {
        if (!same_tree(*quick, orvex::parse_yaml_with_libyaml(text, "fuzz.yaml"))) std::abort();
    } catch (const orvex::FatalError&) {
        std::abort();  // read quickly, refused by libyaml
    }
    return 0;
}
