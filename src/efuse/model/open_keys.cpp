#include "efuse/model/open_keys.h"

#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"

namespace orvex {
namespace {

// The bits of a protection field (RD_DIS or WR_DIS) that protect what the burn wrote into `block`.
struct ProtectionBits {
    BitString rd_dis;
    BitString wr_dis;
};

void add_bit(BitString& bits, std::size_t bit) {
    if (bit < bits.size()) bits.set(bit);
}

ProtectionBits protection_of(const KovaEfusesBase& set, const EfuseBlockBase& block,
                             const EfuseFieldBase* purpose, const EfuseFieldBase& rd_dis,
                             const EfuseFieldBase& wr_dis) {
    ProtectionBits bits{BitString(static_cast<std::size_t>(rd_dis.bit_len)),
                        BitString(static_cast<std::size_t>(wr_dis.bit_len))};
    auto add = [&](const EfuseProtectBase& part) {
        const std::uint64_t mask = part.get_read_disable_mask();
        for (std::size_t bit = 0; bit < 64; ++bit) {
            if ((mask >> bit) & 1U) add_bit(bits.rd_dis, bit);
        }
        if (part.write_disable_bit)
            add_bit(bits.wr_dis, static_cast<std::size_t>(*part.write_disable_bit));
    };
    add(block);
    for (const auto& field : set.efuses) {
        if (field->block == block.id && !field->is_field_calculated()) add(*field);
    }
    if (purpose != nullptr && purpose->write_disable_bit) {
        add_bit(bits.wr_dis, static_cast<std::size_t>(*purpose->write_disable_bit));
    }
    return bits;
}

std::string value_of(const std::vector<std::pair<std::string, std::string>>& values,
                     const std::string& name) {
    for (const auto& [field, value] : values) {
        if (field == name) return value;
    }
    return {};
}

// A word of a command line that the shell keeps as it is.
std::string shell_word(const std::string& word) {
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789_-./:=@+,") == std::string::npos;
    if (plain) return word;
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

std::vector<OpenKey> open_keys(
    const KovaEfusesBase& set, const std::vector<const EfuseBlockBase*>& key_blocks,
    const BitString& asked, const BitString& held,
    const std::vector<std::pair<std::string, std::string>>& asked_values) {
    std::vector<OpenKey> keys;
    const EfuseFieldBase* rd_dis = set.find_field("RD_DIS");
    const EfuseFieldBase* wr_dis = set.find_field("WR_DIS");
    if (rd_dis == nullptr || wr_dis == nullptr) return keys;
    const BitString rd_missing = rd_dis->own_bits(asked) & ~rd_dis->own_bits(held);
    const BitString wr_missing = wr_dis->own_bits(asked) & ~wr_dis->own_bits(held);
    for (const EfuseBlockBase* block : key_blocks) {
        const EfuseFieldBase* purpose =
            block->key_purpose_name ? set.find_field(*block->key_purpose_name) : nullptr;
        const ProtectionBits bits = protection_of(set, *block, purpose, *rd_dis, *wr_dis);
        OpenKey key{block->name, "", "", rd_missing & bits.rd_dis, wr_missing & bits.wr_dis};
        if (purpose != nullptr) {
            const BitString wanted = purpose->own_bits(asked);
            if (wanted.any() && !purpose->own_bits(held).contains(wanted)) {
                key.purpose_field = purpose->name;
                key.purpose_value = value_of(asked_values, purpose->name);
            }
        }
        if (!key.purpose_field.empty() || key.rd_dis.any() || key.wr_dis.any()) {
            keys.push_back(std::move(key));
        }
    }
    return keys;
}

std::string open_key_report(const std::vector<OpenKey>& keys, const std::string& prefix,
                            bool certain) {
    if (keys.empty()) return {};
    const std::string holds = certain ? " holds the new key but " : " holds the new key but may ";
    std::string text;
    BitString rd_dis;
    BitString wr_dis;
    std::string purposes;
    for (const OpenKey& key : keys) {
        if (!key.purpose_field.empty()) {
            text += key.block + holds + (certain ? "lacks" : "lack") +
                    " its purpose: " + key.purpose_field + " is not " + key.purpose_value +
                    ", so the chip does not use it as that key\n";
            purposes += " " + key.purpose_field + " " + shell_word(key.purpose_value);
        }
        if (key.rd_dis.any()) {
            text += key.block + holds + (certain ? "is" : "be") +
                    " not read-protected: it can be read over this port\n";
        }
        if (key.wr_dis.any()) {
            text += key.block + holds + (certain ? "is" : "be") +
                    " not write-protected: more bits can still be burned into it\n";
        }
        rd_dis = rd_dis.empty() ? key.rd_dis : rd_dis | key.rd_dis;
        wr_dis = wr_dis.empty() ? key.wr_dis : wr_dis | key.wr_dis;
    }
    std::string command = prefix + " burn-efuse" + purposes;
    if (rd_dis.any()) command += " RD_DIS 0x" + rd_dis.hex();
    if (wr_dis.any()) command += " WR_DIS 0x" + wr_dis.hex();
    text += std::string(keys.size() == 1 ? "To finish this key" : "To finish these keys") +
            " without the key file (it burns only the bits named above), run:\n  " + command + "\n";
    return text;
}

std::string shell_quoted(const std::string& word) {
    return shell_word(word);
}

}  // namespace orvex
