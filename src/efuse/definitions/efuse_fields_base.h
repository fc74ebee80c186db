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
    // `definitions` is the whole document; only its EFUSES mapping is read. `source` names the
    // file in definition errors.
    EfuseFieldsBase(const YamlNode& definitions, const std::string& source,
                    const std::optional<CustomTable>& custom_table = std::nullopt);
    // The same from the records definition_records made of such a document.
    EfuseFieldsBase(std::vector<Field> records, const std::string& source,
                    const std::optional<CustomTable>& custom_table);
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

// The records of a definition document's EFUSES mapping (the entries it shows), in file order.
// Throws DefinitionError naming `source`.
std::vector<Field> definition_records(const YamlNode& definitions, const std::string& source);

// Builds one record from a definition entry (name and its mapping). Throws DefinitionError
// naming `source` and the entry.
Field field_from_definition(const std::string& name, const YamlNode& entry,
                            const std::string& source);

// Parses the literal mapping of a definition's "dict" text, e.g. {0: "off", 1: "on"}. The empty
// text means no mapping. Throws DefinitionError with `context` in the message.
std::optional<FieldDictionary> parse_dict_literal(const std::string& text,
                                                  const std::string& context = "dict");

}  // namespace orvex
