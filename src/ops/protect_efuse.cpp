/*
 * Read-protects or write-protects named fields: it resolves the names, stages a disable for each
 * field not yet protected, burns, then checks the state of the fields. One StagedDataGuard spans
 * staging and burning in both operations. A throw while staging leaves before burn_staged is
 * reached, so one refused name means that none of the listed fields is burned. Fields that were
 * protected already are skipped in staging but still take part in the final check.
 */
#include "ops/protect_efuse.h"

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/chip_description.h"
#include "efuse/fields/efuse_key_purpose_field.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/util.h"
#include "ops/burn_staging.h"
#include "ops/key_blocks.h"

namespace orvex {
namespace {

std::vector<EfuseFieldBase*> resolve(KovaEfusesBase& efuses,
                                     const std::vector<std::string>& names) {
    // Runs before any lookup, so a repeated name is dealt with before fields are collected.
    check_duplicate_name_in_list(names);
    std::vector<EfuseFieldBase*> fields;
    for (const auto& name : names) fields.push_back(&find_efuse(efuses, name));
    return fields;
}

[[noreturn]] void must_stay_readable(const std::string& given_name) {
    throw FatalError(given_name + " must be readable, stop this operation!");
}

// What each chip needs to keep readable for its own boot.
void check_read_protection_allowed(KovaEfusesBase& efuses, const std::string& given_name) {
    const OperationRules& rules = efuses.chip.operations;
    // A chip's own rule replaces the block check below entirely.
    if (rules.check_read_protection) {
        rules.check_read_protection(efuses, given_name);
        return;
    }
    for (const auto& block : efuses.blocks) {
        // The comparison uses the name as the user gave it. A name that matches no block, or a
        // block without a purpose field, passes without a refusal.
        if (block->name != given_name) continue;
        if (block->key_purpose_name) {
            // A purpose field without the chip's table cannot say that its key needs hiding.
            auto* purpose = dynamic_cast<EfuseKeyPurposeField*>(&efuses[*block->key_purpose_name]);
            if (purpose == nullptr || !purpose->need_rd_protect(key_purpose_of(*purpose))) {
                must_stay_readable(given_name);
            }
        }
        return;
    }
}

// Every field protected by the same bit(s), so the user sees all that one bit locks.
template <typename SameBit>
std::string sharing_fields(KovaEfusesBase& efuses, SameBit same_bit, std::size_t& count) {
    std::string names;
    count = 0;
    for (const auto& field : efuses.efuses) {
        if (!same_bit(*field)) continue;
        // The post-increment picks the separator and counts at once: matches A and B give "A, B"
        // and a count of 2, which makes the caller's message plural.
        names += (count++ == 0 ? "" : ", ") + field->name;
    }
    return names;
}

void finish(bool failed) {
    if (failed) throw FatalError("The burn was not successful.");
    log::print_text("Successful.");
}

}  // namespace

void read_protect_efuse(KovaEfusesBase& efuses, const std::vector<std::string>& names) {
    std::vector<EfuseFieldBase*> fields = resolve(efuses, names);
    StagedDataGuard guard(efuses);
    // Indexed because the check needs the given name, which stands at the same position in names
    // as its field does in fields.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EfuseFieldBase& field = *fields[i];
        if (!field.is_readable()) {
            log::print_text("Efuse " + field.name + " is already read protected");
            continue;
        }
        check_read_protection_allowed(efuses, names[i]);
        // Without a bit of its own the field cannot be protected (disable_read says so).
        if (field.read_disable_bit.present()) {
            std::size_t count = 0;
            std::string shared = sharing_fields(
                efuses,
                [&](const EfuseFieldBase& f) {
                    return f.read_disable_bit == field.read_disable_bit;
                },
                count);
            log::print_text(std::string("Permanently read-disabling eFuse") +
                            (count > 1 ? "s" : "") + " " + shared);
        }
        field.disable_read();
    }
    // A false return ends the operation with neither the check nor a success message.
    if (!burn_staged(efuses, guard)) return;

    log::print_text("Checking eFuses...");
    bool failed = false;
    // The loop goes through all fields before failing, so the log names each one that is still
    // readable.
    for (EfuseFieldBase* field : fields) {
        if (field->is_readable()) {
            log::print_text("Efuse " + field->name + " is not read-protected.");
            failed = true;
        }
    }
    finish(failed);
}

// Follows the same steps as read_protect_efuse, but makes no call like
// check_read_protection_allowed before staging.
void write_protect_efuse(KovaEfusesBase& efuses, const std::vector<std::string>& names) {
    std::vector<EfuseFieldBase*> fields = resolve(efuses, names);
    StagedDataGuard guard(efuses);
    for (EfuseFieldBase* field : fields) {
        if (!field->is_writeable()) {
            log::print_text("Efuse " + field->name + " is already write protected.");
            continue;
        }
        // This test covers just the message: a field without a write-disable bit still reaches
        // disable_write.
        if (field->write_disable_bit) {
            std::size_t count = 0;
            std::string shared = sharing_fields(
                efuses,
                [&](const EfuseFieldBase& f) {
                    return f.write_disable_bit == field->write_disable_bit;
                },
                count);
            log::print_text(std::string("Permanently write-disabling eFuse") +
                            (count > 1 ? "s" : "") + " " + shared);
        }
        field->disable_write();
    }
    if (!burn_staged(efuses, guard)) return;

    log::print_text("Checking eFuses...");
    bool failed = false;
    for (EfuseFieldBase* field : fields) {
        if (field->is_writeable()) {
            log::print_text("Efuse " + field->name + " is not write-protected.");
            failed = true;
        }
    }
    finish(failed);
}

}  // namespace orvex
