/*
 * Makes blank virtual chips and puts field values straight into their read registers, so a set
 * built afterwards finds them as burned. The place of a field comes from the chip's own tables and
 * definitions. The writes go through the link, so burn_field() also raises the read count of a
 * TestLink.
 */
#include "test_link.h"

#include <stdexcept>

#include "chips/chip_list.h"
#include "efuse/definitions/efuse_define_fields.h"
#include "efuse/emulator/virtual_controllers.h"

namespace orvex::testing {

std::shared_ptr<TestLink> blank_chip(std::string_view key) {
    const ChipDescription& tables = chip_description(key);
    return std::make_shared<TestLink>(make_virtual_controller(chip_description(key)),
                                      std::string(tables.name));
}

void burn_field(KOVALoader& link, std::string_view key, const std::string& name,
                std::uint64_t value) {
    const ChipDescription& tables = chip_description(key);
    const auto loaded = tables.load_fields();
    const EfuseDefineFields& fields = *loaded;
    for (const auto* list : {&fields.EFUSES, &fields.KEYBLOCKS, &fields.BLOCK2_CALIBRATION_EFUSES,
                             &fields.KEYBLOCKS_256, &fields.CUSTOM_MAC, &fields.ADC_CALIBRATION}) {
        for (const Field& f : *list) {
            // Calculated fields are passed over, as the code below needs a word and a position.
            if (f.name != name || f.is_calculated()) continue;
            const std::uint32_t rd_addr = tables.blocks.BLOCKS.at(f.block).rd_addr;
            for (int bit = 0; bit < f.bit_len && bit < 64; ++bit) {
                // The position is worked out for each bit, so a field may cross into the next
                // word. With word 1, position 30 and bit 3 this gives 32 + 30 + 3 = 65, which is
                // bit 1 of word 2.
                const int at = 32 * *f.word + *f.pos + bit;
                const std::uint32_t addr = rd_addr + 4 * static_cast<std::uint32_t>(at / 32);
                const std::uint32_t mask = 1u << (at % 32);
                std::uint32_t word = link.read_reg(addr);
                // Zero bits are written as well, so the field ends up equal to the value even if
                // it held ones before.
                word = ((value >> bit) & 1) != 0 ? (word | mask) : (word & ~mask);
                link.write_reg(addr, word);
            }
            return;
        }
    }
    throw std::invalid_argument("no field " + name);
}

}  // namespace orvex::testing
