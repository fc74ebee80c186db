/*
 * Gives named eFuse fields new values and checks that the chip took them. stage_efuse_values
 * resolves each name to its field, lists the fields by block, saves the values into them and then
 * asks the set whether the settings are compatible. burn_efuse wraps this in a StagedDataGuard,
 * burns, and compares what each readable field returns with the new_bits recorded during staging.
 * The StagedValue list is what links the two halves, and its field pointers refer to objects owned
 * by the eFuse set.
 */
#include "ops/burn_efuse.h"

#include <algorithm>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/chip_description.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/model/text_format.h"
#include "efuse/util.h"
#include "ops/burn_staging.h"

namespace orvex {
namespace {

constexpr int kCodingNone = 0;
constexpr std::size_t kNamesPerAttentionLine = 5;

// Compares field addresses rather than names, so a field is found whatever name the caller used
// for it.
bool contains(const std::vector<StagedValue>& requests, const EfuseFieldBase* field) {
    return std::any_of(requests.begin(), requests.end(),
                       [field](const StagedValue& r) { return r.field == field; });
}

// "The eFuses to burn:" by block; true when a listed block uses a coding scheme, so that the
// fields left in it can no longer be burned afterwards.
bool list_by_block(KovaEfusesBase& efuses, const std::vector<StagedValue>& requests) {
    efuses.narrate("The eFuses to burn:");
    bool coded_block_seen = false;
    for (const auto& block : efuses.blocks) {
        // Requests are regrouped for each block in the set's block order; inside a block they keep
        // the caller's order.
        std::vector<StagedValue> in_block;
        for (const auto& r : requests) {
            if (r.field->block == block->id) in_block.push_back(r);
        }
        if (in_block.empty()) continue;
        efuses.narrate("  from BLOCK" + std::to_string(block->id));
        for (const auto& r : in_block) efuses.narrate("     - " + r.field->name);
        // Without a coding scheme the remaining fields can still be burned later, so no warning is
        // needed and the block does not count as coded.
        if (block->get_coding_scheme() == kCodingNone) continue;
        coded_block_seen = true;
        std::vector<std::string> others;
        for (const auto& field : efuses.efuses) {
            // Collects the block's fields that are not part of this burn; these are the ones the
            // user is about to lose.
            if (field->block == block->id && !contains(in_block, field.get())) {
                others.push_back(field->name);
            }
        }
        // The block still counts as coded when no field is left over, because the flag was set
        // above.
        if (others.empty()) continue;
        efuses.narrate(
            "    ATTENTION! This BLOCK uses NOT the NONE coding scheme and after 'BURN', these "
            "efuses can not be burned in the feature:");
        // Steps through the names five at a time, with the end clamped to the list: 12 names give
        // lines of 5, 5 and 2.
        for (std::size_t i = 0; i < others.size(); i += kNamesPerAttentionLine) {
            std::size_t end = std::min(others.size(), i + kNamesPerAttentionLine);
            std::vector<std::string> line(others.begin() + static_cast<std::ptrdiff_t>(i),
                                          others.begin() + static_cast<std::ptrdiff_t>(end));
            efuses.narrate(std::string(15, ' ') + text::name_list(line));
        }
    }
    return coded_block_seen;
}

// Whether the chip cannot be reached once UART_DOWNLOAD_DIS is burned and read back.
bool uart_download_dis_ends_connection(KovaEfusesBase& efuses) {
    // Without a chip object the rule is not consulted, and the notice that depends on it is left
    // out.
    if (!efuses.kova) return false;
    const OperationRules& rules = efuses.chip.operations;
    // The rule is optional for a chip. It is tested first, since calling an empty one would fail,
    // and an absent rule counts as false.
    return rules.uart_download_dis_ends_connection &&
           rules.uart_download_dis_ends_connection(efuses);
}

// Matches the name exactly as the caller gave it, not the name stored in the field.
bool given(const std::vector<StagedValue>& requests, const std::string& name) {
    return std::any_of(requests.begin(), requests.end(),
                       [&name](const StagedValue& r) { return r.given_name == name; });
}

// Settings that end the tool's access to the chip get a word before the confirmation.
void print_notices(KovaEfusesBase& efuses, const std::vector<StagedValue>& requests) {
    if (given(requests, "ENABLE_SECURITY_DOWNLOAD")) {
        efuses.narrate(
            "ENABLE_SECURITY_DOWNLOAD -> 1: eFuses will not be read back for confirmation because "
            "this mode disables any SRAM and register operations.");
        efuses.narrate(std::string(31, ' ') + "orvex will not work.");
        efuses.narrate(std::string(31, ' ') + "tarvic can read/write only flash.");
    }
    if (given(requests, "DIS_DOWNLOAD_MODE")) {
        efuses.narrate(
            "DIS_DOWNLOAD_MODE -> 1: eFuses will not be read back for confirmation because this "
            "mode disables any communication with the chip.");
        efuses.narrate(std::string(24, ' ') +
                       "orvex/tarvic will not work because they will not be able to connect to "
                       "the chip.");
    }
    if (given(requests, "UART_DOWNLOAD_DIS") && uart_download_dis_ends_connection(efuses)) {
        efuses.narrate(
            "UART_DOWNLOAD_DIS -> 1: eFuses will be read for confirmation, but after that "
            "connection to the chip will become impossible.");
        efuses.narrate(std::string(24, ' ') + "orvex/tarvic will not work.");
    }
}

// A protection register takes only the bits to add, so it is burned when those bits read back
// set; every other field must read back exactly the value asked for.
bool burned_as_asked(const StagedValue& r, const BitString& read) {
    // If bit 2 is asked for and bits 1 and 2 read back set, a protection register passes, because
    // bit 1 may have been set earlier. An ordinary field with the same reading fails.
    if (r.field->protection_register) return read.contains(r.new_bits);
    return read == r.new_bits;
}

}  // namespace

std::vector<StagedValue> stage_efuse_values(KovaEfusesBase& efuses,
                                            const EfuseNameValuePairs& name_value_pairs,
                                            bool force) {
    std::vector<std::string> names;
    for (const auto& pair : name_value_pairs) names.push_back(pair.first);
    check_duplicate_name_in_list(names);

    // Names are looked up and texts formatted for the whole list before the first save, so an
    // unknown name or a badly written value stops the run with nothing staged.
    std::vector<StagedValue> requests;
    for (const auto& [name, value] : name_value_pairs) {
        EfuseFieldBase& field = find_efuse(efuses, name);
        // Command-line values come already checked; texts from library callers are formatted
        // by the field as the value checker would.
        EfuseValue formatted =
            std::holds_alternative<std::string>(value) ? field.check_format(value) : value;
        // new_bits stays empty here and is filled in the staging loop below.
        requests.push_back({name, &field, std::move(formatted), BitString()});
    }

    bool coded = list_by_block(efuses, requests);
    efuses.narrate("");
    efuses.narrate(std::string("Burning eFuses") + (coded ? " (see 'ATTENTION!' above)" : "") +
                   ":");
    for (auto& r : requests) {
        // Kept in the request because the check after the burn compares the field with these bits.
        r.new_bits = r.field->convert_to_bitstring(r.value);
        efuses.narrate("    - '" + r.field->name + "' (" + r.field->description + ") " +
                       r.field->get_bitstring().text() + " -> " + r.new_bits.text());
        r.field->save(r.value);
    }
    efuses.narrate("");
    print_notices(efuses, requests);

    // Asked only after the values have been saved into their fields. A refusal here therefore
    // throws with data already staged, and clearing it is left to the guard the caller holds.
    if (efuses.is_efuses_incompatible_for_burn()) {
        if (!force) {
            throw FatalError(
                "Incompatible eFuse settings detected, abort. (use --force flag to skip it).");
        }
        efuses.narrate("Ignore incompatible eFuse settings.");
    }
    // The caller needs the requests for its read-back; they stay usable as long as the eFuse set
    // lives.
    return requests;
}

void burn_efuse(KovaEfusesBase& efuses, const EfuseNameValuePairs& name_value_pairs, bool force) {
    // Made before staging starts, because stage_efuse_values can throw after some fields have been
    // saved.
    StagedDataGuard guard(efuses);
    const std::vector<StagedValue> requests = stage_efuse_values(efuses, name_value_pairs, force);
    // When burn_staged returns false the read-back is skipped, since comparing fields with values
    // not yet burned would report failures.
    if (!burn_staged(efuses, guard)) return;

    log::print_text("Checking eFuses...");
    bool failed = false;
    for (const auto& r : requests) {
        // A field that cannot be read gives nothing to compare, so it is reported and left out of
        // the verdict. If this holds for each request, the run still ends as successful.
        if (!r.field->is_readable()) {
            log::print_text("Efuse " + r.field->name +
                            " is read-protected. Read back the burn value is not possible.");
            continue;
        }
        BitString read = r.field->get_bitstring();
        if (!burned_as_asked(r, read)) {
            log::print(read.text(), "->", r.new_bits.text(),
                       "Efuse " + r.field->name + " failed to burn. Protected?");
            // Only noted here, so that the loop goes on and names the other failed fields before
            // the exception ends the run.
            failed = true;
        }
    }
    if (failed) throw FatalError("The burn was not successful.");
    log::print_text("Successful.");
}

}  // namespace orvex
