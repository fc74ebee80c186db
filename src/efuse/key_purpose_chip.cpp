#include "efuse/key_purpose_chip.h"

#include "efuse/definitions/common_field_rules.h"
#include "efuse/registers/key_block_layouts.h"

namespace orvex {

namespace {

EfuseDefineRegisters registers_of(const KeyPurposeChipParts& parts) {
    // BLOCK0, the MAC block, the two data blocks, the key blocks and the second system data block.
    const int block_count = 4 + parts.key_blocks + 1;
    EfuseDefineRegisters regs = make_rs_registers(parts.base, *parts.offsets, block_count);
    // The hook runs on the finished map, so its changes override the usual values.
    if (parts.adjust_registers) parts.adjust_registers(regs);
    return regs;
}

}  // namespace

KeyPurposeChip::KeyPurposeChip(const KeyPurposeChipParts& parts)
    : regs_(registers_of(parts)),
      blocks_(make_key_purpose_blocks(parts.base, parts.block0_words, parts.key_blocks)),
      field_rules_{
          .keyblock_names = key_purpose_keyblock_names(parts.key_blocks),
          .dropped_names = parts.dropped_names,
          .calc = parts.calc,
      },
      description_{
          .key = parts.key,
          .name = parts.name,
          .regs = regs_,
          .blocks = blocks_,
          .field_rules = field_rules_,
          .field_traits = parts.field_traits,
          .controller = &parts.controller,
          .efuse_set = &parts.efuse_set,
          .virtual_chip = parts.virtual_chip,
          .identity_fields = parts.identity_fields,
          .required_fields = parts.required_fields,
          .key_commands = &parts.key_commands,
          .chip_commands = parts.chip_commands,
      } {}

}  // namespace orvex
