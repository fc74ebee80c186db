#pragma once

// The parts of a chip's description that name what its eFuse set and its virtual chip are made
// from; they stand beside ChipDescription so that the description names no layer that uses it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex {

class ControllerHost;
class KovaEfusesBase;

// What a virtual chip answers about itself; part of each chip description, which names only
// where it differs from these defaults.
struct EmulatedChipIdentity {
    int major_version = 0;
    int minor_version = 0;
    int crystal_mhz = 40;
    // False for a chip whose link has no security-info operation.
    bool has_security_info = true;
    // Definition file revision matching the emulated chip revision (a file such as "<key>_v3.0"),
    // so that per-field protection uses the layout the eFuse set sees.
    std::optional<std::string> definitions_revision{};
};

// Extra fields of early chip revisions, kept in a definition file of their own.
struct EarlyRevisionFields {
    int max_chip_version;   // added while get_chip_version() is at most this (101: up to v1.1)
    std::string_view file;  // definition file name without ".yaml"
};

// A chip whose definitions changed from some chip revision on.
struct RevisionDefinitions {
    int min_chip_revision;  // from this revision (100 * major + minor) on, `file` is used
    std::string_view file;  // definition file name without ".yaml"
};

// What distinguishes the eFuse set of one Reed-Solomon chip from the others.
struct EfuseSetTraits {
    // The calibration fields are built at once when the block version is at least this;
    // absent: only with skip_connect or when one of them is looked up.
    std::optional<int> calibration_threshold;
    // The BLOCK0 fields burned last; absent: the list most chips share.
    std::vector<std::string> (*postponed_block0_fields)() = nullptr;
    // A chip rule that refuses some combinations of staged fields: why the staged fields must not
    // be burned together, empty when they may.
    std::string (*incompatible_for_burn)(ControllerHost& host) = nullptr;
    // The closing text of the summary; absent: the empty text.
    std::string (*summary_closing_text)(KovaEfusesBase& efuses) = nullptr;
    std::optional<EarlyRevisionFields> early_revision_fields{};
    std::optional<RevisionDefinitions> revision_definitions{};
};

}  // namespace orvex
