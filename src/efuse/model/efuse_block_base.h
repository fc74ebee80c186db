#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "efuse/bit_string.h"
#include "efuse/model/efuse_protect_base.h"
#include "efuse/registers/block_definition.h"

namespace orvex {

// The in-memory image of one eFuse block: what was read from the chip, what is pending for the
// next burn, and the controller's error state. Bit k of each image is block bit k (bit j of word
// i is bit 32*i + j). Each chip's block class supplies the encoding of the pending data.
class EfuseBlockBase : public EfuseProtectBase {
  public:
    // Reads the block from the chip unless skip_read. The chip's coding scheme must be known.
    EfuseBlockBase(KovaEfusesBase& parent, const BlockDefinition& row, bool skip_read = false);

    std::vector<std::string> alias;
    int id = 0;
    std::uint32_t rd_addr = 0;
    std::uint32_t wr_addr = 0;
    int len = 0;  // words as the block table gives them
    std::optional<std::string> key_purpose_name;
    BitString read_bits;
    BitString write_bits;
    std::optional<BitString> error_bits;  // BLOCK0 only
    bool fail = false;
    int num_errors = 0;
    // Set when a secret key is staged here while sensitive data is hidden: from then on the
    // block's messages show its data with every digit as '?'.
    bool hides_data = false;

    int get_coding_scheme() const;
    // Length in bytes under the block's coding scheme.
    int get_block_len() const;
    // Raw byte view (most significant byte first) of the read or the pending bits.
    Bytes get_raw(bool from_read = true) const;
    // The block's own read or pending bits (not a copy).
    BitString& get(bool from_read = true) { return from_read ? read_bits : write_bits; }
    BitString& get_bitstring(bool from_read = true) { return get(from_read); }
    std::vector<std::uint32_t> get_words();
    void read(bool print_info = true);
    // Prints the words under --debug, or always when `debug` (a dump the command shows); under
    // --debug alone the words of a block that masks debugging data are '?'.
    void print_block(const BitString& bits, const std::string& comment, bool debug = false) const;
    // ORs `data` (address order, exactly get_block_len() bytes) into the pending bits.
    void save(const Bytes& data);
    // Checks the pending data against what is burned and the coding; may trim it. False when
    // nothing is pending.
    bool check_wr_data();
    void burn();

    // The words for the program registers, in register order.
    virtual std::vector<std::uint32_t> apply_coding_scheme() = 0;

    // `bits` of this block in bit-string text form, or with every digit as '?' when the block
    // hides its data.
    std::string data_text(const BitString& bits) const;
    // Whether debugging output masks this block's words: it hides its data, or it may hold a
    // secret key and the run was not asked to show sensitive data (--show-sensitive-info).
    bool masks_debug_data() const;
    // A word's hex text, or as many '?' when debugging output masks the block.
    std::string masked_word(std::string text) const;

    // The aliases in list form: ['BLOCK4'].
    std::string alias_list_text() const;

  private:
    void check_wr_data_34();
    std::string debug_data_text(const BitString& bits) const;
    // "[01] BLOCK_KEY0           " + text
    void log_conclusion(const std::string& text) const;
};

}  // namespace orvex
