#pragma once

#include <optional>
#include <string>
#include <vector>

#include "efuse/definitions/field.h"
#include "efuse/definitions/yaml_document.h"

namespace orvex {

// The user's custom eFuse table (comma-separated text) when one was given.
struct CustomTable {
    std::string path;  // for messages
    std::string text;
};

// Turns a parsed definition file into field records (ALL_EFUSES), in file order, with their
// categories and class types, then appends the fields of the user's custom table, if any.
class EfuseFieldsBase {
  public:
    // `records` are those definition_records made of a definition file; `source` names the file
    // in definition errors.
    EfuseFieldsBase(std::vector<Field> records, const std::string& source,
                    const std::optional<CustomTable>& custom_table = std::nullopt);
    std::vector<Field> ALL_EFUSES;
    // The definition file the records come from, for messages.
    std::string source;

    // Fails with "Duplicate names found in eFuses" when a name or alternative name of the
    // records in ALL_EFUSES occurs twice (after logging which ones).
    void check_name_duplicates() const;

  protected:
    // Appends the custom table's fields to ALL_EFUSES; true when a table was given.
    bool extend_efuses(const std::optional<CustomTable>& custom_table);
};

// The records of a definition file's EFUSES mapping (the entries it shows), in file order, from
// the file's text. Only the EFUSES entries' keys are kept, but the whole text must be YAML of
// the form YamlNode allows. Throws DefinitionError naming `source`.
std::vector<Field> definition_records(const std::string& text, const std::string& source);

// The text of the definition file at `path`; a missing or unreadable file is a FatalError
// naming the path.
std::string read_definition_file(const std::string& path);

// Reads the definition file at `path` and makes its records with libyaml.
std::vector<Field> definition_file_records(const std::string& path);

// Parses the literal mapping of a definition's "dict" text, e.g. {0: "off", 1: "on"}. The empty
// text means no mapping. Throws DefinitionError with `context` in the message.
std::optional<FieldDictionary> parse_dict_literal(const std::string& text,
                                                  const std::string& context = "dict");

}  // namespace orvex
