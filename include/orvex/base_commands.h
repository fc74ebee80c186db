#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvex/bit_string.h"
#include "orvex/chip_link.h"
#include "orvex/efuse_value.h"
#include "orvex/key_file.h"

namespace orvex {

// The library's own parts, which a caller handles only through pointers.
class KovaEfusesBase;
struct RunOptions;
struct KeyCommandsTraits;
struct ChipCommandsTraits;

// The chip's eFuse set, built over a link.
using EfuseSetFactory =
    std::function<std::shared_ptr<KovaEfusesBase>(KovaPtr kova, const RunOptions& options)>;

// The command set of one chip: it holds the link and the chip's eFuse set, and every command of
// the command line is one of its operations, which hands the set to the operation of the same
// name. One class serves every chip family: what differs between chips comes from the chip's
// tables (`key_commands`, `chip_commands`) and its eFuse set, so no chip derives a class of its
// own and no operation is virtual.
//
// The object is the context of its link: when it is destroyed (or close() is called) it closes the
// serial port of a link it was given as its own, never a caller's link or a virtual controller.
class BaseCommands final {
  public:
    BaseCommands(std::string chip_name, EfuseSetFactory efuse_lib,
                 const KeyCommandsTraits* key_commands = nullptr,
                 const ChipCommandsTraits* chip_commands = nullptr);
    ~BaseCommands();
    BaseCommands(const BaseCommands&) = delete;
    BaseCommands& operator=(const BaseCommands&) = delete;

    std::string CHIP_NAME = "auto";
    EfuseSetFactory efuse_lib;
    std::shared_ptr<KovaEfusesBase> efuses;
    KovaPtr kova;
    bool external_kova = false;
    // How the chip takes keys; without it the chip has no key commands.
    const KeyCommandsTraits* key_commands = nullptr;
    // The chip's forms of set-flash-voltage, adc-info and the custom MAC commands; without it:
    // no set-flash-voltage, adc-info not supported yet, the shared custom MAC commands.
    const ChipCommandsTraits* chip_commands = nullptr;

    // Builds the chip's eFuse set over `kova` (reading every block unless skip_connect).
    void get_efuses(bool skip_connect = false, bool debug_mode = false, bool do_not_confirm = false,
                    const std::optional<std::filesystem::path>& extend_efuse_table = std::nullopt);

    // Closes the serial port of `kova` unless the link is external or virtual.
    static void _close_port(const KovaPtr& kova, bool external = false);
    // Leaves the context: closes the port as _close_port would, once.
    void close();

    void use_batch_mode();
    // Leaves one level of batch mode and burns what is staged; true when burned.
    bool burn_all(bool check_batch_mode = false);

    // The operations of the commands, on the eFuse set (FatalError before get_efuses).
    void summary(const std::vector<std::string>& efuses_to_show = {},
                 const std::string& format = "summary",
                 const std::optional<std::filesystem::path>& file = std::nullopt);
    void dump(const std::string& format = "default",
              const std::optional<std::filesystem::path>& file_name = std::nullopt);
    bool get_error_summary();
    void check_error(bool recovery = false, bool do_not_confirm = false);
    // The board's identity and security state, as "text" or "json"; with `require_identity` a
    // blank board (factory MAC and unique id all zero) is refused.
    void identify(const std::string& format = "text", bool require_identity = false);
    void burn_efuse(const EfuseNameValuePairs& name_value_pairs, bool force = false);
    void read_protect_efuse(const std::vector<std::string>& names);
    void write_protect_efuse(const std::vector<std::string>& names);
    void burn_block_data(const std::vector<std::string>& block_names,
                         const std::vector<Bytes>& datafiles, long long offset = 0);
    void burn_bit(const std::string& block, const std::vector<long long>& bit_number);
    void burn_custom_mac(const MacAddress& mac);
    void get_custom_mac();
    void set_flash_voltage(const std::string& voltage);
    void adc_info();

    // burn-key: each key file into its block with its purpose (for a digest purpose, `digest`
    // holds the bytes to burn instead of the key files' contents).
    void burn_key(const std::vector<std::string>& blocks,
                  const std::vector<sign::KeyFile>& keyfiles,
                  const std::vector<std::string>& keypurposes, bool no_write_protect = false,
                  bool no_read_protect = false, bool show_sensitive_info = false,
                  const std::optional<std::vector<Bytes>>& digest = std::nullopt);
    // burn-key-digest: the digest of each public-key file into its block with its purpose.
    void burn_key_digest(const std::vector<std::string>& blocks,
                         const std::vector<sign::KeyFile>& keyfiles,
                         const std::vector<std::string>& keypurposes, bool no_write_protect = false,
                         bool no_read_protect = false, bool show_sensitive_info = false);
    // The classic chip's burn-key: each key file into the block it names; --no-protect-key leaves
    // every key readable and writeable.
    void burn_key(const std::vector<std::string>& blocks,
                  const std::vector<sign::KeyFile>& keyfiles, bool no_protect_key,
                  bool show_sensitive_info = false);
    // burn-key-digest of the chips that take one public-key file (on the classic chip,
    // no_write_protect is its --no-protect-key and no_read_protect is not used).
    void burn_key_digest(const sign::KeyFile& keyfile, bool no_write_protect = false,
                         bool no_read_protect = false, bool show_sensitive_info = false);

    // export-config: the chip's state as a manifest (with `all`, every field, as a template).
    void export_config(bool all = false,
                       const std::optional<std::filesystem::path>& file = std::nullopt);

    // apply-config: checks the whole manifest, shows what changes, burns it in one batch and
    // checks the chip against it.
    void apply_config(const std::filesystem::path& manifest);

    // The eFuse set; FatalError naming `operation` when get_efuses has not made it.
    KovaEfusesBase& efuse_set(const std::string& operation);

  private:
    bool closed_ = false;
};

}  // namespace orvex
