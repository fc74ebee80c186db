#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "efuse/definitions/yaml_document.h"

namespace orvex {

// A quick reader for the plain layout the definition files are written in: block mappings of
// plain keys, flow mappings on one line, and one-line scalars (plain, single-quoted, or
// double-quoted without escapes), with comments and blank lines. libyaml spends most of a short
// run's instructions on these files; this reader needs a fraction of them.
//
// It returns the same tree libyaml's reader would (nodes, texts, lines) or nothing: any text
// outside that layout, and so any text with an error in it, is left to the full reader, which
// then gives the messages and refusals for it.
std::optional<YamlNode> read_plain_yaml(std::string_view text);

// Makes `node` a scalar node of `text`; both readers make theirs here, so that they agree on what
// is null.
void make_yaml_scalar(YamlNode& node, std::string_view text, bool quoted, int line);

}  // namespace orvex
