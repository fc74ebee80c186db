/*
 * Looks up fields and blocks by the name a command was given, and keeps a failed command from
 * leaving staged bits behind. A caller builds StagedDataGuard before its first save, stages its
 * data, then calls burn_staged, which takes over the decision from the guard. Until that
 * hand-over, leaving the scope by an exception puts the earlier pending bits back.
 */
#include "ops/burn_staging.h"

#include <algorithm>

#include "core/closest_names.h"
#include "core/fatal_error.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/model/text_format.h"

namespace orvex {

EfuseFieldBase& find_efuse(KovaEfusesBase& efuses, const std::string& name) {
    try {
        return efuses[name];
    } catch (const EfuseNotFound&) {
    }
    std::string message = "Invalid eFuse name '" + name + "'.";
    // A name that is no field may still name a block; the message then points to the block's own
    // name instead of guessing at similar fields. When `name` already is that own name, no hint is
    // added.
    if (auto id = efuses.get_index_block_by_name(name)) {
        const std::string& block_name = efuses.blocks.at(*id)->name;
        if (block_name != name) {
            message += " '" + name + "' is an alias of the block " + block_name +
                       "; give its eFuse name '" + block_name + "'.";
        }
    } else {
        std::vector<std::string> names;
        for (const auto& field : efuses) {
            names.push_back(field->name);
            names.insert(names.end(), field->alt_names.begin(), field->alt_names.end());
        }
        if (const std::string hint = did_you_mean(name, names); !hint.empty()) {
            message += "\n" + hint;
        }
    }
    throw FatalError(message);
}

EfuseBlockBase& find_block(KovaEfusesBase& efuses, const std::string& name) {
    if (auto id = efuses.get_index_block_by_name(name)) return *efuses.blocks.at(*id);
    std::vector<std::string> known;
    for (const auto& block : efuses.blocks) {
        known.push_back(block->name);
        for (const auto& alias : block->alias) {
            if (std::find(known.begin(), known.end(), alias) == known.end()) known.push_back(alias);
        }
    }
    const std::string hint = did_you_mean(name, known);
    throw FatalError("Invalid block name '" + name + "'. Available block names: " +
                     text::name_list(known) + (hint.empty() ? "" : "\n" + hint));
}

StagedDataGuard::StagedDataGuard(KovaEfusesBase& efuses) : efuses_(efuses) {
    for (const auto& block : efuses.blocks) pending_.push_back(block->write_bits);
}

StagedDataGuard::~StagedDataGuard() {
    if (active_) restore();
}

void StagedDataGuard::restore() {
    // Copies and blocks are matched by position, and the loop stops at the shorter of the two
    // lists.
    for (std::size_t i = 0; i < pending_.size() && i < efuses_.blocks.size(); ++i) {
        efuses_.blocks[i]->write_bits = pending_[i];
    }
}

bool burn_staged(KovaEfusesBase& efuses, StagedDataGuard& guard) {
    // Released first because a burn deferred by batch mode returns normally and has to keep its
    // staged data for later. restore() does not look at `active_`, so it still works in the
    // declined case below.
    guard.release();
    try {
        return efuses.burn_all(true);
    } catch (const BurnAborted&) {
        guard.restore();
        throw;
    }
}

}  // namespace orvex
