/*
 * Fills an eFuse set in steps that work directly on the set's own members. load supplies the
 * definitions and tables, build_blocks creates the blocks from the block table, and append_fields
 * converts records into fields at the end of the set's list. lookup_or_add reuses append_fields to
 * bring in a deferred list on demand.
 */
#include "efuse/sets/set_assembler.h"

#include <algorithm>
#include <memory>

#include "core/fatal_error.h"
#include "efuse/definitions/efuse_define_fields.h"
#include "efuse/fields/efuse_field.h"
#include "efuse/model/efuse_field_base.h"

namespace orvex {
namespace {

// Alternative names count too, so asking for a field by an old or second name also finds the list
// that holds it.
bool record_has_name(const Field& record, const std::string& name) {
    return record.name == name || std::find(record.alt_names.begin(), record.alt_names.end(),
                                            name) != record.alt_names.end();
}

}  // namespace

// The set keeps pointers to the chip's block table and register map, so the chip description must
// outlive it. The name check comes last: on a mismatch the set is already filled in when the error
// is thrown.
void SetAssembler::load(const std::optional<CustomTable>& custom_table,
                        const std::optional<std::string>& revision) {
    efuses_.Blocks = &chip_.blocks;
    efuses_.Fields = chip_.load_fields(custom_table, revision);
    efuses_.REGS = &chip_.regs;
    efuses_.BURN_BLOCK_DATA_NAMES = chip_.blocks.get_burn_block_data_names();
    efuses_.BLOCKS_FOR_KEYS = chip_.blocks.get_blocks_for_keys();
    const std::string chip_name = efuses_.kova->CHIP_NAME();
    if (chip_name != chip_.name) {
        throw FatalError("Expected the 'kova' param for " + std::string(chip_.name) +
                         " chip but got for '" + chip_name + "'.");
    }
}

void SetAssembler::check_secure_download_mode() {
    if (efuses_.skip_connect) return;
    if ((efuses_.kova->get_security_info().flags & SECURITY_FLAG_SECURE_DOWNLOAD) != 0) {
        throw FatalError("Secure Download Mode is enabled. The tool can not read eFuses.");
    }
}

void SetAssembler::build_blocks(BlockCoding coding, std::vector<RegisterRange> also_read) {
    if (!efuses_.skip_connect) {
        // Every block, and whatever the set reads next, in one go where the link reads in
        // batches; each block reads its own words below either way.
        std::vector<RegisterRange> ranges = std::move(also_read);
        for (const BlockDefinition& row : chip_.blocks.BLOCKS) {
            // A range is a start address and a length in words, not bytes.
            ranges.push_back({row.rd_addr, static_cast<std::uint32_t>(row.len)});
        }
        efuses_.kova->prefetch_regs(ranges);
    }
    // Blocks are created in table order, with skip_connect as well, so the set has its full list
    // of blocks even without a chip.
    for (const BlockDefinition& row : chip_.blocks.BLOCKS) {
        efuses_.blocks.push_back(
            std::make_unique<EfuseBlock>(efuses_, row, coding, efuses_.skip_connect));
    }
}

void SetAssembler::append_fields(const std::vector<Field>& records) {
    for (const Field& record : records) {
        // Each field joins the set before the next record is converted, so records computed from
        // other fields must come after them.
        efuses_.efuses.push_back(EfuseField::convert(efuses_, record, chip_.field_traits));
    }
}

EfuseFieldBase& SetAssembler::lookup_or_add(
    const std::string& name, std::initializer_list<const std::vector<Field>*> deferred) {
    if (EfuseFieldBase* field = efuses_.find_field(name)) return *field;
    bool added = false;
    // The loop does not stop at the first match: if two lists hold the name, both are appended.
    // Once a list is in, the search at the top finds the name and the list is not added again.
    for (const std::vector<Field>* records : deferred) {
        const bool listed = std::any_of(records->begin(), records->end(),
                                        [&](const Field& r) { return record_has_name(r, name); });
        if (listed) {
            append_fields(*records);
            added = true;
        }
    }
    if (added) {
        if (EfuseFieldBase* field = efuses_.find_field(name)) return *field;
    }
    throw EfuseNotFound(name, efuses_.Fields ? efuses_.Fields->source : std::string());
}

// Goes through the set's own lookup, which may append a deferred list, and an unknown name can end
// in EfuseNotFound instead of false.
bool SetAssembler::is_set(const std::string& name) {
    return !value_integer(efuses_.lookup(name).get()).is_zero();
}

}  // namespace orvex
