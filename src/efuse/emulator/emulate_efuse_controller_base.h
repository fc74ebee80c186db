#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "efuse/chip_description.h"
#include "efuse/emulator/block_words.h"
#include "efuse/emulator/efuse_file.h"
#include "link/chip_link.h"

namespace orvex {

// A field read straight from the memory image.
struct FieldValue {
    BlockWords words;  // bit 0 = the field's lowest bit
    int bit_len = 0;

    // The value as an unsigned integer; throws FatalError when wider than 64 bits.
    std::uint64_t as_uint() const;
    // The bytes, lowest address first.
    std::vector<std::uint8_t> as_bytes() const;
};

// The virtual eFuse controller: answers register reads and writes like a chip's eFuse controller,
// keeps the controller's whole register space as a memory image and, optionally, in a file.
//
// The image is the register space with its byte order reversed (read as one big-endian number it
// equals the register space read as one little-endian number): the register at offset o is image
// bytes [size - o - 4, size - o) in big-endian order. The file holds exactly the image.
//
// Each chip family derives from this class and fills in the hooks that model its commands and
// coding. Register addresses, blocks and memory size come from the chip's tables; field positions
// and protection bits from its definition file.
class EmulateEfuseControllerBase : public KOVALoader {
  public:
    ~EmulateEfuseControllerBase() override = default;

    // ---- The chip link ----
    std::string CHIP_NAME() const override { return std::string(tables_.name); }
    std::uint32_t read_reg(std::uint32_t addr) override;
    // The word becomes value AND mask (the old value is not merged in); the delays are not
    // needed here. Then the writing-event hook sees the address and the unmasked value.
    void write_reg(std::uint32_t addr, std::uint32_t value, std::uint32_t mask = 0xFFFFFFFF,
                   int delay_us = 0, int delay_after_us = 0) override;
    // The word becomes old OR (value AND mask): bits are only ever set, the value is not shifted
    // and no writing event runs. This is the virtual controller's documented model, unlike a real
    // link's shifted replace; only timing registers get such updates and nothing reads them back.
    void update_reg(std::uint32_t addr, std::uint32_t mask, std::uint32_t value) override;
    std::uint32_t read_efuse(int n) override { return read_efuse(n, 0); }
    std::uint32_t read_efuse(int n, int block);
    void write_efuse(int n, std::uint32_t value, int block = 0);

    int get_crystal_freq() override { return identity_.crystal_mhz; }
    int get_chip_revision() override;
    SecurityInfo get_security_info() override;
    bool secure_download_mode() const override { return false; }
    // Reads the eFuse file again, if there is one.
    void connect(const std::string& mode) override;
    // Never the USB-JTAG-serial bridge's id: a virtual chip is never reconnected by USB reset.
    int _get_pid() const override { return -1; }
    bool is_virtual() const override { return true; }

    int get_major_chip_version() const { return identity_.major_version; }
    int get_minor_chip_version() const { return identity_.minor_version; }
    // "{CHIP_NAME} (revision v{major}.{minor})"
    std::string get_chip_description() const;

    // Sets the whole image to zeros and rewrites the file, if any.
    void clean_mem();
    // How saves reach the eFuse file, if there is one.
    void set_file_durability(VirtualEfuseFile::Durability durability);

    // Sets the field's bits from `address_bytes` (lowest address first) straight in the read
    // registers, past every protection, as the chip's factory does, and saves the image. A
    // simulator gives its board an identity this way.
    void factory_program(std::string_view name, const std::vector<std::uint8_t>& address_bytes);

    // Sees each block's data (after decoding, before write protection) whenever the controller
    // programs a block that gets any bit. Only a simulator's test aid sets it: the data may be a
    // key.
    using ProgramObserver = std::function<void(const BlockDefinition& row, const BlockWords& data)>;
    ProgramObserver program_observer;

    // ---- Inspection ----
    // A block's read registers, or its program registers when `wr_regs` is set, as words of the
    // length the chip gives that area. "Block {idx} not found" for an unknown block.
    BlockWords read_block(int idx, bool wr_regs = false);
    // The first field of the chip's field list with that name, from the read registers.
    FieldValue read_field(std::string_view name);
    // The image bytes in file order.
    const std::vector<std::uint8_t>& mem() const { return mem_; }
    // True when writing `value` to `addr` is the controller's read command.
    virtual bool is_read_command(std::uint32_t addr, std::uint32_t value) const = 0;

    const EfuseDefineRegisters& REGS;
    const EfuseDefineBlocks& Blocks;
    const std::shared_ptr<const EfuseDefineFields> Fields;
    const bool debug;
    static constexpr int USB_JTAG_SERIAL_PID = orvex::USB_JTAG_SERIAL_PID;

  protected:
    // With a file, the run holds its lock for `access` as long as the controller lives.
    EmulateEfuseControllerBase(const ChipDescription& tables, const EmulatedChipIdentity& identity,
                               const std::optional<std::filesystem::path>& efuse_file, bool debug,
                               EfuseFileAccess access = EfuseFileAccess::write);

    // ---- Chip hooks ----
    // Runs after every write_reg; by default saves the image.
    virtual void handle_writing_event(std::uint32_t addr, std::uint32_t value);
    // Verifies the coding of a block's program-register value and returns the plain data, exactly
    // as long as the block's read area. By default the value is unchanged.
    virtual BlockWords handle_coding_scheme(const BlockDefinition& row, BlockWords bits);
    // Bits of a block's read area, or program area when `wr_regs` is set.
    virtual int get_bitlen_of_block(const BlockDefinition& row, bool wr_regs);
    // Blanks a read-protected block; by default all of it.
    virtual void set_read_disable_bits(BlockWords& bits, std::uint64_t rd_dis,
                                       const BlockDefinition& row);

    // ---- Shared machinery ----
    // Copies program registers into read registers, from the last block to the first (only block
    // `idx` when given), verifying the coding and dropping write-protected bits.
    void copy_blocks_wr_regs_to_rd_regs(std::optional<int> idx = std::nullopt);
    // Writes 0 to every program register word of every block.
    void clean_blocks_wr_regs();
    // The value with every write-protected bit dropped, judged by WR_DIS as read now.
    BlockWords check_wr_protection_area(int idx, BlockWords value);
    // Blanks, permanently, every read-protected block or field.
    void check_rd_protection_area();
    static std::uint64_t get_read_disable_mask(const ReadDisableBits& bits);
    // ORs `bits` into the block's read registers: burning only sets bits.
    void update_block(const BlockDefinition& row, const BlockWords& bits);
    void overwrite_mem_from_block(const BlockDefinition& row, const BlockWords& bits);
    void save_to_file();

    const BlockDefinition& block_row(int idx) const;

  private:
    std::size_t image_pos(std::uint32_t addr) const;
    void store_word(std::uint32_t addr, std::uint32_t value);
    std::uint32_t load_word(std::uint32_t addr) const;
    BlockWords read_words(std::uint32_t start, int count) const;
    const Field& find_field(std::string_view name) const;

    const ChipDescription& tables_;
    const EmulatedChipIdentity identity_;
    std::vector<std::uint8_t> mem_;
    std::optional<VirtualEfuseFile> efuse_file_;
    // The image the file holds, as far as this run knows: a save of the same image is skipped.
    std::vector<std::uint8_t> saved_;
};

}  // namespace orvex
