#pragma once

#include <string>
#include <vector>

#include "chips/chip_list.h"
#include "efuse/definitions/field.h"

namespace orvex::testing {

// The records of one definition file, with what they are checked against.
struct DefinitionSet {
    std::string name;  // "sorvin", "cadrel_v3.0", ...
    const ChipDescription& chip;
    std::vector<Field> records;  // in file order, as the base loader reads them
    // For a revision file that only adds fields to its chip's file: the chip file's records,
    // which share the blocks, the protection fields and the name space with the added ones.
    std::vector<Field> base_records{};
};

// Each check returns one line per fault found ("<field>: <what is wrong>"); empty when sound.

// Every field has a place, lies inside its block and has a type that matches its width (byte
// types for MAC and key-block fields). On a
// chip whose data blocks may use 3/4 coding, fields other than whole-block fields also fit the
// three quarters of the block that carry data under that coding.
std::vector<std::string> check_placement(const DefinitionSet& set);

// No two fields of a block share a bit, except a whole-block field with the fields inside it.
std::vector<std::string> check_overlaps(const DefinitionSet& set);

// Every protection bit exists in WR_DIS / RD_DIS; fields outside BLOCK0 carry exactly the bits
// of their block; BLOCK0 fields other than WR_DIS can be write-protected; RD_DIS has one bit per
// read-protectable part of the block table.
std::vector<std::string> check_protection(const DefinitionSet& set);

// Names and alternative names are unique.
std::vector<std::string> check_names(const DefinitionSet& set);

// Every field has a description, and every display text of its `dict` belongs to a value the
// field can hold.
std::vector<std::string> check_texts(const DefinitionSet& set);

// Every field the program looks up by name exists with the width (and block) it relies on; a
// chip that keeps its coding scheme in BLOCK0 describes those bits with a field.
std::vector<std::string> check_looked_up_fields(const DefinitionSet& set);

}  // namespace orvex::testing
