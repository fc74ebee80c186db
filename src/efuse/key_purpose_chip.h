#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "efuse/chip_description.h"
#include "efuse/registers/reed_solomon_registers.h"

namespace orvex {

// Crystal rules several chips share: the one frequency the controller accepts, and the message
// for any other ("{f}": the measured frequency).
inline constexpr int ONLY_32_MHZ[] = {32};
inline constexpr std::string_view ONLY_32_MHZ_MESSAGE =
    "The eFuse supports only xtal=32M (xtal was {f}";
inline constexpr int ONLY_40_MHZ[] = {40};
inline constexpr std::string_view ONLY_40_MHZ_MESSAGE =
    "The eFuse supports only xtal=40M (xtal was {f}";

// What a key-purpose chip states about itself. Everything left out takes the usual value of such
// a chip: the standard Reed-Solomon register layout, a six-word BLOCK0, six key blocks, no dropped
// records, no calculated records, the usual virtual chip, no chip commands.
struct KeyPurposeChipParts {
    std::string_view key;
    std::string_view name;
    std::uint32_t base;  // the eFuse controller's first register
    const RsRegisterOffsets* offsets = &STANDARD_RS_OFFSETS;
    // Changes to the usual Reed-Solomon map made from `offsets`.
    void (*adjust_registers)(EfuseDefineRegisters& regs) = nullptr;
    int block0_words = 6;
    int key_blocks = 6;
    std::vector<std::string> dropped_names{};
    std::vector<CalcFieldRow> calc{};

    const FieldTraits& field_traits;
    const ControllerTraits& controller;
    const EfuseSetTraits& efuse_set;
    EmulatedChipIdentity virtual_chip{};
    IdentityFields identity_fields{};
    std::vector<RequiredField> (*required_fields)(bool revised);
    const KeyCommandsTraits& key_commands;
    const ChipCommandsTraits* chip_commands = nullptr;
};

// A key-purpose chip's description together with the register map, block table and sorting
// rules it refers to, all made from its parts. A chip keeps one as a static and exports its
// description.
class KeyPurposeChip {
  public:
    explicit KeyPurposeChip(const KeyPurposeChipParts& parts);
    KeyPurposeChip(const KeyPurposeChip&) = delete;
    KeyPurposeChip& operator=(const KeyPurposeChip&) = delete;

    const ChipDescription& description() const { return description_; }

  private:
    EfuseDefineRegisters regs_;
    EfuseDefineBlocks blocks_;
    FieldSortingRules field_rules_;
    ChipDescription description_;
};

}  // namespace orvex
