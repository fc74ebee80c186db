#include "efuse/sets/rs_chip_efuses.h"

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/definitions/efuse_define_fields.h"

namespace orvex {
namespace {

const ControllerTraits& controller_traits(const ChipDescription& chip) {
    if (chip.controller == nullptr) {
        throw FatalError("No eFuse controller is known for the chip '" + std::string(chip.key) +
                         "'");
    }
    return *chip.controller;
}

const EfuseSetTraits& set_traits(const ChipDescription& chip) {
    if (chip.efuse_set == nullptr) {
        throw FatalError("No Reed-Solomon eFuse set is known for the chip '" +
                         std::string(chip.key) + "'");
    }
    return *chip.efuse_set;
}

// "3.0" for revision 300, "1.2" for 102.
std::string revision_text(int revision) {
    return std::to_string(revision / 100) + "." + std::to_string(revision % 100);
}

// The revision file the chip's definitions come from, if its revision calls for one. Nothing is
// asked of the chip with skip_connect: the newest definitions are used then.
std::optional<std::string> definitions_revision(const EfuseSetTraits& traits, KOVALoader& kova,
                                                bool skip_connect) {
    if (!traits.revision_definitions) return std::nullopt;
    const RevisionDefinitions& rule = *traits.revision_definitions;
    const int revision = skip_connect ? rule.min_chip_revision : kova.get_chip_revision();
    log::status("Loading eFuses for " + kova.CHIP_NAME() + " v" + revision_text(revision) + "...");
    if (revision >= rule.min_chip_revision) return std::string(rule.file);
    return std::nullopt;
}

}  // namespace

RsChipEfuses::RsChipEfuses(const ChipDescription& chip, KovaPtr kova_, bool skip_connect_,
                           bool debug_, bool do_not_confirm_,
                           const std::optional<CustomTable>& custom_table)
    : RsKovaEfuses(chip, kova_, chip.regs, controller_traits(chip), skip_connect_, debug_,
                   do_not_confirm_),
      traits(set_traits(chip)),
      assembler_(*this, chip) {
    if (!kova) throw FatalError("No chip link to build the eFuse set on");
    assembler_.load(custom_table, definitions_revision(traits, *kova, skip_connect));
    assembler_.check_secure_download_mode();
    // The error registers come in the blocks' batched read: one round trip on a serial link.
    assembler_.build_blocks(BlockCoding::ReedSolomon, controller().error_registers());
    // Every block's error state is known before the fields take their first value.
    if (!skip_connect) controller().get_coding_scheme_warnings();

    assembler_.append_fields(Fields->EFUSES);
    assembler_.append_fields(Fields->KEYBLOCKS);
    if (skip_connect) {
        assembler_.append_fields(Fields->BLOCK2_CALIBRATION_EFUSES);
    } else {
        if (traits.calibration_threshold && get_block_version() >= *traits.calibration_threshold) {
            assembler_.append_fields(Fields->BLOCK2_CALIBRATION_EFUSES);
        }
        // Calculated fields last: they are computed from the fields already in the set.
        assembler_.append_fields(Fields->CALC);
    }

    if (traits.early_revision_fields &&
        get_chip_version() <= traits.early_revision_fields->max_chip_version) {
        const auto early = assembler_.chip().load_fields(
            std::nullopt, std::string(traits.early_revision_fields->file));
        assembler_.append_fields(early->EFUSES);
    }
}

EfuseFieldBase& RsChipEfuses::lookup(const std::string& name) {
    return assembler_.lookup_or_add(name, {&Fields->BLOCK2_CALIBRATION_EFUSES});
}

std::vector<std::string> RsChipEfuses::postponed_block0_fields() const {
    if (traits.postponed_block0_fields) return traits.postponed_block0_fields();
    return RsKovaEfuses::postponed_block0_fields();
}

std::string RsChipEfuses::summary() {
    return traits.summary_closing_text ? traits.summary_closing_text(*this) : std::string();
}

bool RsChipEfuses::is_efuses_incompatible_for_burn() {
    const std::string reason =
        traits.incompatible_for_burn ? traits.incompatible_for_burn(host()) : std::string();
    if (reason.empty()) return false;
    narrate(reason);
    return true;
}

}  // namespace orvex
