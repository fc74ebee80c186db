// The command set of the library interface: each operation hands the chip's eFuse set, with the
// chip's tables where the operation takes them, to the operation of the same name in src/ops/.
#include "ops/base_commands.h"

#include <utility>

#include "core/fatal_error.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/adc_info.h"
#include "ops/apply_config.h"
#include "ops/burn_key.h"
#include "ops/burn_key_forms.h"
#include "ops/check_error.h"
#include "ops/custom_mac.h"
#include "ops/dump.h"
#include "ops/export_config.h"
#include "ops/identify.h"
#include "ops/protect_efuse.h"
#include "ops/set_flash_voltage.h"
#include "ops/summary.h"
#include "orvex/run_options.h"

namespace orvex {

namespace {

// Turns a null key table into a FatalError naming the operation, so that callers can use the
// reference without a check of their own. The table is only pointed to and must outlive the
// commands object.
const KeyCommandsTraits& key_traits(const BaseCommands& commands, const std::string& operation) {
    if (commands.key_commands == nullptr) {
        throw FatalError(operation + " is not supported for this chip");
    }
    return *commands.key_commands;
}

// Pairs up what the key operations take. When digest is given, its byte strings replace the key
// files altogether: one key file and two digests give two data files, both named "digest". A
// digest that is given but empty leaves no data files, while one that is not given keeps the key
// files.
KeyEntries entries_of(const std::vector<std::string>& blocks,
                      const std::vector<sign::KeyFile>& keyfiles,
                      const std::vector<std::string>& keypurposes,
                      const std::optional<std::vector<Bytes>>& digest) {
    KeyEntries entries{blocks, keyfiles, keypurposes};
    if (digest) {
        entries.datafiles.clear();
        for (const Bytes& bytes : *digest) entries.datafiles.push_back({"digest", bytes});
    }
    return entries;
}

}  // namespace

// The two tables are kept as plain pointers, and either may be null for a chip without such
// commands. The eFuse set is not built here; get_efuses does that once kova is set.
BaseCommands::BaseCommands(std::string chip_name, EfuseSetFactory efuse_lib,
                           const KeyCommandsTraits* key_commands,
                           const ChipCommandsTraits* chip_commands)
    : CHIP_NAME(std::move(chip_name)),
      efuse_lib(std::move(efuse_lib)),
      key_commands(key_commands),
      chip_commands(chip_commands) {}

// If close has already run, closed_ makes this second call do nothing.
BaseCommands::~BaseCommands() {
    try {
        close();
    } catch (...) {
        // Closing a port on the way out must not end the program.
    }
}

// Builds the eFuse set that the operations below work on. The checks run before the assignment, so
// a missing kova, a wrong chip or a missing factory leaves an earlier set in place.
void BaseCommands::get_efuses(bool skip_connect, bool debug_mode, bool do_not_confirm,
                              const std::optional<std::filesystem::path>& extend_efuse_table) {
    if (!kova) {
        throw FatalError("get_efuses: kova is not set");
    }
    // The factory belongs to one chip, so a connection to another chip is refused before a set
    // with the wrong layout could be built on it.
    if (CHIP_NAME != kova->CHIP_NAME()) {
        throw FatalError("get_efuses: Mismatch chip name (" + CHIP_NAME +
                         " != " + kova->CHIP_NAME() + ")");
    }
    if (!efuse_lib) {
        throw FatalError("get_efuses: efuse_lib is not set");
    }
    efuses = efuse_lib(kova, RunOptions{.skip_connect = skip_connect,
                                        .debug = debug_mode,
                                        .do_not_confirm = do_not_confirm,
                                        .extend_efuse_table = extend_efuse_table});
}

void BaseCommands::_close_port(const KovaPtr& kova, bool external) {
    // A port handed in from outside stays open for its owner, and a virtual chip or one without a
    // port has nothing to close.
    if (kova && !external && !kova->is_virtual() && kova->has_port()) {
        kova->close_port();
    }
}

void BaseCommands::close() {
    if (!closed_) {
        // Set before the port is closed, so that if closing throws, the destructor does not try it
        // a second time.
        closed_ = true;
        _close_port(kova, external_kova);
    }
}

// The operations get the set through this method, so calling one before get_efuses ends in a
// FatalError with the operation's name instead of a null dereference.
KovaEfusesBase& BaseCommands::efuse_set(const std::string& operation) {
    if (!efuses) {
        throw FatalError(operation + ": the eFuse set is not built (call get_efuses() first)");
    }
    return *efuses;
}

void BaseCommands::use_batch_mode() {
    efuse_set("use_batch_mode").use_batch_mode();
}

bool BaseCommands::burn_all(bool check_batch_mode) {
    KovaEfusesBase& set = efuse_set("burn_all");
    // Batch mode is left before the burn and stays off even if the burn throws or returns false;
    // another batch needs a new call of use_batch_mode.
    set.leave_batch_mode();
    return set.burn_all(check_batch_mode);
}

// ---- Read commands and field burns -------------------------------------------------------------

void BaseCommands::summary(const std::vector<std::string>& efuses_to_show,
                           const std::string& format,
                           const std::optional<std::filesystem::path>& file) {
    commands::summary(efuse_set("summary"), efuses_to_show, format, file);
}

void BaseCommands::dump(const std::string& format,
                        const std::optional<std::filesystem::path>& file_name) {
    commands::dump(efuse_set("dump"), format, file_name);
}

bool BaseCommands::get_error_summary() {
    return commands::get_error_summary(efuse_set("get_error_summary"));
}

void BaseCommands::check_error(bool recovery, bool do_not_confirm) {
    commands::check_error(efuse_set("check_error"), recovery, do_not_confirm);
}

void BaseCommands::identify(const std::string& format, bool require_identity) {
    commands::identify(efuse_set("identify"), format, require_identity);
}

// The ::orvex:: prefix is needed here and wherever a member shares its name with a free function:
// the bare name would find the member itself, which hides the free function.
void BaseCommands::burn_efuse(const EfuseNameValuePairs& name_value_pairs, bool force) {
    ::orvex::burn_efuse(efuse_set("burn_efuse"), name_value_pairs, force);
}

void BaseCommands::read_protect_efuse(const std::vector<std::string>& names) {
    ::orvex::read_protect_efuse(efuse_set("read_protect_efuse"), names);
}

void BaseCommands::write_protect_efuse(const std::vector<std::string>& names) {
    ::orvex::write_protect_efuse(efuse_set("write_protect_efuse"), names);
}

void BaseCommands::burn_block_data(const std::vector<std::string>& block_names,
                                   const std::vector<Bytes>& datafiles, long long offset) {
    ::orvex::burn_block_data(efuse_set("burn_block_data"), block_names, datafiles, offset);
}

void BaseCommands::burn_bit(const std::string& block, const std::vector<long long>& bit_number) {
    ::orvex::burn_bit(efuse_set("burn_bit"), block, bit_number);
}

// The flag's name comes from the chip's table and is empty when there is no table. The lambda goes
// through the member get_custom_mac, so showing the MAC follows the same choice of version field
// as a direct call.
void BaseCommands::burn_custom_mac(const MacAddress& mac) {
    const std::string_view used_flag = chip_commands ? chip_commands->custom_mac.used_flag : "";
    ::orvex::burn_custom_mac(
        efuse_set("burn_custom_mac"), mac, [this] { get_custom_mac(); }, used_flag);
}

void BaseCommands::get_custom_mac() {
    KovaEfusesBase& set = efuse_set("get_custom_mac");
    // A chip whose table names a version field has it passed on; with no table or an empty name
    // the overload without one is used.
    if (chip_commands && !chip_commands->custom_mac.version_field.empty()) {
        commands::get_custom_mac(set, chip_commands->custom_mac.version_field);
    } else {
        commands::get_custom_mac(set);
    }
}

void BaseCommands::set_flash_voltage(const std::string& voltage) {
    // This is tested before efuse_set, so an unsupported chip gets this message even when no set
    // has been built. The order of the two tests matters, as chip_commands may be null.
    if (!chip_commands || !chip_commands->flash_voltage) {
        throw FatalError("set_flash_voltage is not supported for this chip");
    }
    ::orvex::set_flash_voltage(efuse_set("set_flash_voltage"), *chip_commands->flash_voltage,
                               voltage);
}

void BaseCommands::adc_info() {
    // A chip without a table of its own reports that it has no report yet.
    static const AdcReport not_supported{};
    // The static empty report stands in when chip_commands is null, so the operation gets a valid
    // report either way.
    commands::adc_info(efuse_set("adc_info"),
                       chip_commands ? chip_commands->adc_report : not_supported);
}

// ---- Keys --------------------------------------------------------------------------------------

void BaseCommands::burn_key(const std::vector<std::string>& blocks,
                            const std::vector<sign::KeyFile>& keyfiles,
                            const std::vector<std::string>& keypurposes, bool no_write_protect,
                            bool no_read_protect, bool show_sensitive_info,
                            const std::optional<std::vector<Bytes>>& digest) {
    // Looked up before the eFuse set, so a chip without key commands is reported as such first.
    const KeyCommandsTraits& traits = key_traits(*this, "burn_key");
    const KeyBurnOptions options{no_write_protect, no_read_protect, show_sensitive_info};
    KeyEntries entries = entries_of(blocks, keyfiles, keypurposes, digest);
    // This overload serves the two forms that take key purposes. The classic form breaks out to
    // the FatalError below, and its keys go through the overload without purposes.
    switch (traits.form) {
        case KeyBurnForm::key_purpose_blocks:
            ::orvex::burn_key(efuse_set("burn_key"), traits, std::move(entries), options);
            return;
        case KeyBurnForm::half_block:
            burn_key_half_block(efuse_set("burn_key"), traits, std::move(entries), options);
            return;
        case KeyBurnForm::classic:
            break;
    }
    throw FatalError("burn_key with key purposes is not supported for this chip");
}

void BaseCommands::burn_key_digest(const std::vector<std::string>& blocks,
                                   const std::vector<sign::KeyFile>& keyfiles,
                                   const std::vector<std::string>& keypurposes,
                                   bool no_write_protect, bool no_read_protect,
                                   bool show_sensitive_info) {
    const KeyCommandsTraits& traits = key_traits(*this, "burn_key_digest");
    // The half-block form is refused here although burn_key with purposes accepts it: its digest
    // goes through the overload that takes a single key file.
    if (traits.form != KeyBurnForm::key_purpose_blocks) {
        throw FatalError("burn_key_digest with blocks and purposes is not supported for this chip");
    }
    ::orvex::burn_key_digest(efuse_set("burn_key_digest"), traits,
                             KeyEntries{blocks, keyfiles, keypurposes},
                             {no_write_protect, no_read_protect, show_sensitive_info});
}

void BaseCommands::burn_key(const std::vector<std::string>& blocks,
                            const std::vector<sign::KeyFile>& keyfiles, bool no_protect_key,
                            bool show_sensitive_info) {
    const KeyCommandsTraits& traits = key_traits(*this, "burn_key");
    // The counterpart of the overload with purposes: only the classic form passes, and the other
    // two are refused before the eFuse set is touched.
    if (traits.form != KeyBurnForm::classic) {
        throw FatalError("burn_key without key purposes is not supported for this chip");
    }
    // The classic form has one protection switch, no_protect_key, in place of the separate read
    // and write switches of the other forms.
    burn_key_classic(efuse_set("burn_key"), traits, blocks, keyfiles, no_protect_key,
                     show_sensitive_info);
}

void BaseCommands::burn_key_digest(const sign::KeyFile& keyfile, bool no_write_protect,
                                   bool no_read_protect, bool show_sensitive_info) {
    const KeyCommandsTraits& traits = key_traits(*this, "burn_key_digest");
    // Takes one key file and no block, which suits the half-block and classic forms. The
    // key-purpose form breaks out to the error below, since it needs to be told the blocks and
    // purposes.
    switch (traits.form) {
        case KeyBurnForm::half_block:
            burn_key_digest_half_block(efuse_set("burn_key_digest"), traits, keyfile,
                                       {no_write_protect, no_read_protect, show_sensitive_info});
            return;
        case KeyBurnForm::classic:
            // no_read_protect is not passed on here; only the half-block form takes it.
            burn_key_digest_classic(efuse_set("burn_key_digest"), traits, keyfile, no_write_protect,
                                    show_sensitive_info);
            return;
        case KeyBurnForm::key_purpose_blocks:
            break;
    }
    throw FatalError("burn_key_digest needs blocks and digest purposes on this chip");
}

// ---- Manifests ---------------------------------------------------------------------------------

void BaseCommands::export_config(bool all, const std::optional<std::filesystem::path>& file) {
    ::orvex::export_config(efuse_set("export_config"), key_commands, all, file);
}

// Needs the eFuse set like the other operations. A refused manifest comes back as a FatalError,
// and a burn that fails or is interrupted as ManifestBurnFailed or ManifestBurnInterrupted, which
// carry the plan.
void BaseCommands::apply_config(const std::filesystem::path& manifest) {
    ::orvex::apply_config(efuse_set("apply_config"), manifest);
}

}  // namespace orvex
