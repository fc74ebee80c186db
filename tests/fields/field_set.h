#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/definitions/field.h"
#include "efuse/fields/efuse_field.h"
#include "efuse/model/efuse_block.h"
#include "efuse/model/efuse_controller.h"
#include "efuse/model/kova_efuses_base.h"
#include "link/chip_link.h"
#include "support/log_capture.h"
#include "support/memory_link.h"
#include "support/test_chip.h"

namespace orvex::testing {

// Block `id` has 8 words read from 0x1000 + 0x100 * id.
inline std::uint32_t word_addr(int block, int word) {
    return 0x1000 + 0x100 * static_cast<std::uint32_t>(block) +
           4 * static_cast<std::uint32_t>(word);
}

inline Field record(std::string name, int block, std::optional<int> word, std::optional<int> pos,
                    int bit_len, std::string type, std::string class_type = "",
                    std::string description = "") {
    Field f;
    f.name = std::move(name);
    f.block = block;
    f.word = word;
    f.pos = pos;
    f.bit_len = bit_len;
    f.type = std::move(type);
    f.class_type = std::move(class_type);
    f.description = std::move(description);
    return f;
}

// A calculated field record.
inline Field calculated(std::string name, int block, int bit_len, std::string type,
                        std::string class_type) {
    return record(std::move(name), block, std::nullopt, std::nullopt, bit_len, std::move(type),
                  std::move(class_type));
}

// Four blocks of 8 words, block `id` read from 0x1000 + 0x100 * id.
inline std::vector<BlockDefinition> four_blocks() {
    std::vector<BlockDefinition> rows;
    for (int id = 0; id < 4; ++id) {
        rows.push_back(BlockDefinition{"BLOCK" + std::to_string(id),
                                       {},
                                       id,
                                       word_addr(id, 0),
                                       0x2000,
                                       std::nullopt,
                                       {},
                                       8,
                                       std::nullopt});
    }
    return rows;
}

// An eFuse set whose fields are made by a chip's factory, in record order, from the words in
// `link->mem`. Nothing is burned: saved values stay pending in the blocks.
class FieldSet : public KovaEfusesBase, public EfuseController {
  public:
    FieldSet(std::shared_ptr<CountingMemoryLink> link_, const FieldTraits& traits,
             const std::vector<Field>& records,
             const std::vector<BlockDefinition>& rows = four_blocks())
        : KovaEfusesBase(test_chip(), link_, false, false, true), link(std::move(link_)) {
        for (const auto& row : rows) {
            blocks.push_back(std::make_unique<EfuseBlock>(*this, row, BlockCoding::ReedSolomon));
        }
        for (const Field& r : records) efuses.push_back(EfuseField::convert(*this, r, traits));
    }

    std::shared_ptr<CountingMemoryLink> link;

    EfuseController& controller() override { return *this; }
    void program(int) override {}
    void efuse_read() override {}
    int read_coding_scheme() override { return 4; }
    bool get_coding_scheme_warnings(bool) override { return false; }
};

// The message of the FatalError `action` throws, or "(no error)".
template <typename Action>
std::string fatal_message(Action&& action) {
    try {
        action();
    } catch (const FatalError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace orvex::testing
