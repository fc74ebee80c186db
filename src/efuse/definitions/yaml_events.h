#pragma once

#include <yaml.h>

#include <string>
#include <string_view>

#include "efuse/definitions/yaml_document.h"

namespace orvex {

// libyaml's event stream over one text, with the restrictions of YamlNode: tags, anchors,
// aliases and sequences are refused. A reader walks the events itself where it wants to keep
// only some of them (the definition loader), or takes whole nodes with read_node.
class YamlEvents {
  public:
    // `source` names the text in error messages.
    YamlEvents(const std::string& text, const std::string& source);
    ~YamlEvents();
    YamlEvents(const YamlEvents&) = delete;
    YamlEvents& operator=(const YamlEvents&) = delete;

    // Nodes deeper than this are refused ("the YAML nesting is too deep").
    static constexpr int MAX_DEPTH = 16;

    // Moves to the next event; a YAML syntax error is a DefinitionError with its line.
    void next();
    yaml_event_type_t type() const { return event_.type; }
    // 1-based line where the current event starts.
    int line() const { return static_cast<int>(event_.start_mark.line) + 1; }
    // The current scalar event's text and whether it was quoted.
    std::string_view scalar() const;
    bool quoted() const { return event_.data.scalar.style != YAML_PLAIN_SCALAR_STYLE; }

    // Fails unless the current event is a scalar or the start of a mapping without a tag or
    // an anchor (or is `depth` too deep): aliases, sequences and the like are refused here.
    void check_node_start(int depth) const;
    // Reads the node whose first event is the current one; afterwards its last event is the
    // current one.
    YamlNode read_node(int depth);
    // The current event is a mapping key: its text (a key must be a non-null scalar).
    std::string read_key(int depth);

    // Checks the stream's start up to the root node's first event; false for an empty text.
    bool start_document();
    // After the root node: checks that nothing follows it.
    void end_document();

    [[noreturn]] void fail(const std::string& what) const;

  private:
    std::string source_;
    yaml_parser_t parser_{};
    yaml_event_t event_{};
    bool has_event_ = false;
};

// An unquoted empty text, "~" or "null" is YAML's null; a quoted one is always a text.
bool is_null_word(std::string_view text, bool quoted);

// Makes `node` the scalar (or null) `text`, reusing its storage.
void assign_scalar(YamlNode& node, std::string_view text, bool quoted, int line);

}  // namespace orvex
