#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvex/base_commands.h"
#include "orvex/chip_link.h"

namespace orvex {

// Command names, in the order the help panels list them.
inline const std::vector<std::string> SUPPORTED_READ_COMMANDS = {
    "summary",  "identify",    "dump",          "get-custom-mac",
    "adc-info", "check-error", "export-config", "verify-config"};
inline const std::vector<std::string> SUPPORTED_BURN_COMMANDS = {
    "read-protect-efuse", "write-protect-efuse",
    "burn-efuse",         "burn-block-data",
    "burn-bit",           "burn-key",
    "burn-key-digest",    "burn-custom-mac",
    "set-flash-voltage",  "apply-config",
    "provision"};
inline const std::vector<std::string> DEPRECATED_COMMANDS = {"execute-scripts"};
// The read commands, then the burn commands, then the removed ones.
extern const std::vector<std::string> SUPPORTED_COMMANDS;

// The serial link of a chip on `port` at `baud`; without a port, a link that touches nothing.
using LinkFactory = std::function<KovaPtr(const std::optional<std::string>& port, int baud)>;
// The chip's virtual eFuse controller, kept in `virt_efuse_file` when one is given; a run that only
// reads (`read_only`) shares the file with other such runs, any other holds it alone.
using VirtualControllerFactory = std::function<KovaPtr(
    const std::optional<std::string>& virt_efuse_file, bool debug, bool read_only)>;
struct DefChip;
// The chip's command set (not yet holding a link or an eFuse set).
using CommandSetFactory = std::function<std::unique_ptr<BaseCommands>(const DefChip& chip)>;

// One chip family of the registry. Each factory is the one place its part of the chip is made.
struct DefChip {
    std::string key;           // lower case
    std::string display_name;  // the key in capitals
    LinkFactory chip_class{};
    VirtualControllerFactory emulate_efuse_controller{};
    EfuseSetFactory kova_efuses{};
    CommandSetFactory commands{};
    // How the chip takes keys (burn-key, burn-key-digest); none: the chip has no key commands.
    const KeyCommandsTraits* key_commands = nullptr;
    // Its forms of set-flash-voltage, adc-info and the custom MAC commands; none: the defaults.
    const ChipCommandsTraits* chip_commands = nullptr;
};

// The chip families in the order of the chip list (also the order of the --chip choices).
const std::vector<DefChip>& SUPPORTED_CHIPS();
// The row of `key`, or nullptr.
const DefChip* find_chip(const std::string& key);
// The chip keys in registry order.
std::vector<std::string> chip_keys();

}  // namespace orvex
