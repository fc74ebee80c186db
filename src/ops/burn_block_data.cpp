/*
 * Writes raw bytes or single bits into eFuse blocks. Both burn functions build a full-length image
 * of a block, print it, save it into the block under a StagedDataGuard and then hand the guard to
 * burn_staged. Input is checked before the guard exists, so a refusal there leaves no block
 * changed. Data files are read separately by read_data_file, whose result a caller can pass on as
 * one of the datafiles.
 */
#include "ops/burn_block_data.h"

#include "core/bounded_file.h"
#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/model/text_format.h"
#include "efuse/util.h"
#include "ops/burn_staging.h"

namespace orvex {
namespace {

// Far more than any eFuse block holds.
constexpr std::size_t kMaxDataFileBytes = 64 * 1024;

// Pads to at least two characters and never cuts: 5 gives "05", 32 stays "32" and 128 stays "128".
std::string two_digits(long long value) {
    std::string digits = std::to_string(value);
    return digits.size() >= 2 ? digits : std::string(2 - digits.size(), '0') + digits;
}

// The same padding to three characters: 63 gives "063", and 255 stays as it is.
std::string three_digits(long long value) {
    std::string digits = std::to_string(value);
    return digits.size() >= 3 ? digits : std::string(3 - digits.size(), '0') + digits;
}

}  // namespace

void burn_block_data(KovaEfusesBase& efuses, const std::vector<std::string>& block_names,
                     const std::vector<Bytes>& datafiles, long long offset) {
    check_duplicate_name_in_list(block_names);
    // One offset cannot be matched to several blocks, so it is allowed with a single name only.
    // Offset 0 means no offset and passes with a list of names.
    if (offset != 0 && block_names.size() > 1) {
        throw FatalError(
            "The 'offset' option is not applicable when a few blocks are passed. With 'offset', "
            "should only one block be used.");
    }
    if (offset < 0) throw FatalError("Invalid offset: " + std::to_string(offset) + " is negative.");
    // The offset must leave room for at least one byte: in a 32-byte block 31 is the highest
    // accepted, and 32 is refused.
    if (offset != 0 && !block_names.empty()) {
        const EfuseBlockBase& first = find_block(efuses, block_names.front());
        if (offset >= first.get_block_len()) {
            throw FatalError("Invalid offset: the block" + std::to_string(first.id) +
                             " only holds " + std::to_string(first.get_block_len()) + " bytes.");
        }
    }
    // Names and data are paired by index below, so unequal lists would read past the shorter one.
    if (block_names.size() != datafiles.size()) {
        throw FatalError("The number of block_name (" + std::to_string(block_names.size()) +
                         ") and datafile (" + std::to_string(datafiles.size()) +
                         ") should be the same.");
    }

    // Every block is checked before the first one is staged.
    std::vector<std::pair<EfuseBlockBase*, Bytes>> staged;
    for (std::size_t i = 0; i < block_names.size(); ++i) {
        EfuseBlockBase& block = find_block(efuses, block_names[i]);
        const auto block_len = static_cast<std::size_t>(block.get_block_len());
        Bytes data = datafiles[i];
        if (offset != 0) {
            // Zeros go in front up to the offset, then behind up to the block's end. With offset 4
            // in a 32-byte block, 10 bytes grow to 14 and then to 32. With 30 bytes the result is
            // 34, which is not cut but refused by the size test below.
            data.insert(data.begin(), static_cast<std::size_t>(offset), 0);
            if (data.size() < block_len) data.resize(block_len, 0);
        }
        // With offset 0 nothing has been padded, so a short file is refused just as a long one is.
        if (data.size() != block_len) {
            throw FatalError("Data does not fit: the block" + std::to_string(block.id) +
                             " size is " + std::to_string(block_len) + " bytes, data file is " +
                             std::to_string(data.size()) + " bytes, offset " +
                             std::to_string(offset) + ".");
        }
        log::print_text("[" + two_digits(block.id) + "] " + text::left(block.name, 20) +
                        " size=" + two_digits(static_cast<long long>(data.size())) +
                        " bytes, offset=" + two_digits(offset) + " - > [" + hexify(data, " ") +
                        "].");
        // The data is moved only after the line above has printed it. The block is held by pointer
        // and still belongs to the eFuse set.
        staged.emplace_back(&block, std::move(data));
    }
    // The guard must exist before the first save, so that an exception from a later save finds it
    // in place.
    StagedDataGuard guard(efuses);
    for (const auto& [block, data] : staged) block->save(data);
    if (!burn_staged(efuses, guard)) return;
    log::print_text("Successful.");
}

void burn_bit(KovaEfusesBase& efuses, const std::string& block_name,
              const std::vector<long long>& bit_number) {
    EfuseBlockBase& block = find_block(efuses, block_name);
    // Bit numbers run over the whole block: 32 bytes give 256 bits, numbered 0 to 255.
    const auto length = static_cast<long long>(block.get_block_len()) * 8;
    BitString image(static_cast<std::size_t>(length));
    for (long long bit : bit_number) {
        if (bit < 0 || bit >= length) {
            throw FatalError(block_name + " has bit_number in [0.." + std::to_string(length - 1) +
                             "]");
        }
        // Naming the same bit twice sets it twice, which leaves the image unchanged.
        image.set(static_cast<std::size_t>(bit));
    }
    // For a 256-bit block the ruler is 5 + 56 + 3 = 64 characters wide, as many as 256 bits have
    // hex digits. The three-digit padding keeps its left end the same width for smaller blocks.
    log::print_text("bit_number:   [" + three_digits(length - 1) + "]" + std::string(56, '.') +
                    "[0]");
    log::print_text("BLOCK" + text::right(std::to_string(block.id), 2) + "   : " + image.text());
    block.print_block(image, "regs_to_write", true);

    StagedDataGuard guard(efuses);
    // The image is indexed by bit number, while save takes bytes in address order, hence the
    // conversion.
    block.save(image.bytes_address());
    if (!burn_staged(efuses, guard)) return;
    log::print_text("Successful.");
}

Bytes read_data_file(const std::string& path) {
    // Bounded in size and time, so that neither an endless source such as a device file nor a
    // pipe whose writer says nothing keeps the run waiting.
    const BoundedFile file = read_bounded_file(path, kMaxDataFileBytes, FileKinds::any);
    // Tested before ok(), so that an oversized file gets the message with the limit rather than
    // the general read error.
    if (file.too_large) {
        throw FatalError("Data does not fit: the data file '" + path + "' holds more than " +
                         std::to_string(kMaxDataFileBytes) + " bytes.");
    }
    if (!file.ok()) throw FatalError("Cannot read the data file '" + path + "': " + file.error);
    return Bytes(file.contents.begin(), file.contents.end());
}

}  // namespace orvex
