/*
 * Reports coding errors in the eFuse blocks and, on request, burns the affected blocks again with
 * the data they already hold. The summary has the controller run its coding check first and then
 * reads the error state kept in blocks and fields. Recovery stages and burns one block at a time,
 * reloads the set and takes a second summary, whose result decides between the FatalError and the
 * closing message.
 */
#include "ops/check_error.h"

#include <optional>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/deferred_interrupts.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_controller.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/model/text_format.h"

namespace orvex::commands {
namespace {

bool has_errors(const EfuseBlockBase& block) {
    return block.fail || block.num_errors != 0;
}

// Prints the line and tells whether it said "not writable".
bool print_error_line(int block_id, const std::string& name, const std::string& value,
                      bool writeable) {
    log::print_text("BLOCK" + text::left(std::to_string(block_id), 2) + ": " +
                    text::left(name, 40) + " = " + text::left(value, 8) + " (" +
                    (writeable ? "writable" : "not writable") + ")");
    return !writeable;
}

// A bool is shown as 1 or 0; every other kind of value takes the form value_text gives it.
std::string field_value_text(EfuseFieldBase& field) {
    EfuseValue value = field.get();
    if (const bool* b = std::get_if<bool>(&value)) return *b ? "1" : "0";
    return value_text(value);
}

}  // namespace

bool get_error_summary(KovaEfusesBase& efuses) {
    efuses.controller().get_coding_scheme_warnings(false);
    bool any = false;
    for (const auto& block : efuses.blocks) any = any || has_errors(*block);
    if (!any) return false;

    bool protected_errors = false;
    for (const auto& block : efuses.blocks) {
        if (!has_errors(*block)) continue;
        // BLOCK0 is reported field by field, so each line tells which field is affected and
        // whether that field is writable. Another block gets a single line with its counters in
        // the name, such as "[ERRORS:2 FAIL:0]". The return value rests on the block flags alone,
        // so it is true even if no BLOCK0 field matches.
        if (block->id == 0) {
            for (const auto& field : efuses) {
                if (field->block != 0) continue;
                // The field's flags follow the error bits the coding check has just read.
                if (!field->is_field_calculated()) field->update(block->read_bits);
                if (!field->fail && field->num_errors == 0) continue;
                // `|=` does not short-circuit, so the line is printed even when a protected error
                // was found before.
                protected_errors |= print_error_line(0, field->name, field_value_text(*field),
                                                     field->is_writeable());
            }
        } else {
            std::string name = block->name + " [ERRORS:" + std::to_string(block->num_errors) +
                               " FAIL:" + (block->fail ? "1" : "0") + "]";
            protected_errors |=
                print_error_line(block->id, name, block->read_bits.text(), block->is_writeable());
        }
    }
    if (protected_errors) {
        log::print_text("Not all errors can be fixed because some fields are write-protected!");
    }
    return true;
}

void check_error(KovaEfusesBase& efuses, bool recovery, bool do_not_confirm) {
    bool errors = get_error_summary(efuses);
    if (recovery && errors) {
        bool confirmed = false;
        // Once confirmed, every faulty block is burned before an interrupt takes effect.
        std::optional<DeferredInterrupts> deferred;
        for (auto it = efuses.blocks.rbegin(); it != efuses.blocks.rend(); ++it) {
            EfuseBlockBase& block = **it;
            // A block that reads all zeros has nothing to burn again. If it is faulty, its error
            // stays and leads to the FatalError at the end.
            if (!has_errors(block) || block.read_bits.none()) continue;
            block.save(block.read_bits.bytes_address());
            if (!confirmed) {
                // Asked once, at the first block that needs a burn. The deferral starts only after
                // the answer, so it does not cover the prompt itself.
                KovaEfusesBase::confirm("Recovery of block coding errors", do_not_confirm,
                                        efuses.dry_run);
                confirmed = true;
                deferred.emplace();
            }
            block.burn();
        }
        // Ends the deferral before the reload. `confirmed` also tells that the loop reached a
        // burn; without one there is nothing new to load.
        deferred.reset();
        if (confirmed) efuses.update_efuses();
        errors = get_error_summary(efuses);
    }
    if (errors) throw FatalError("Error(s) were detected in eFuses.");
    log::print_text("No errors detected.");
}

}  // namespace orvex::commands
