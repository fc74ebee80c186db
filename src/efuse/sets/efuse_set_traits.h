#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "efuse/controller/controller_host.h"

namespace orvex {

class KovaEfusesBase;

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
    // A chip rule that refuses some combinations of staged fields.
    bool (*incompatible_for_burn)(ControllerHost& host) = nullptr;
    // The closing text of the summary; absent: the empty text.
    std::string (*summary_closing_text)(KovaEfusesBase& efuses) = nullptr;
    std::optional<EarlyRevisionFields> early_revision_fields{};
    std::optional<RevisionDefinitions> revision_definitions{};
};

}  // namespace orvex
