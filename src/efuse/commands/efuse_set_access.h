#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvex {

// How a chip's eFuse set is built.
struct EfuseSetOptions {
    bool skip_connect = false;  // build from the definitions alone, read nothing from the chip
    bool debug = false;
    bool do_not_confirm = false;
    std::optional<std::filesystem::path> extend_efuse_table;  // the user's custom table
};

// What the command set and the command line need of a chip's eFuse set: the names its commands
// accept, and the switches and burn cycle the command line drives.
class EfuseSetAccess {
  public:
    virtual ~EfuseSetAccess() = default;

    // Primary names of all fields, in set order.
    virtual std::vector<std::string> field_names() const = 0;
    // The non-empty alternative names of all fields, in set order.
    virtual std::vector<std::string> alt_names() const = 0;
    // Block names and aliases that burn-block-data accepts.
    virtual std::vector<std::string> burn_block_data_names() const = 0;
    // Number of the block that holds CUSTOM_MAC, when the chip has that field.
    virtual std::optional<int> custom_mac_block() const = 0;

    virtual void set_postpone(bool postpone) = 0;
    virtual void set_force_write_always(bool force) = 0;
    // While not 0, burn commands only gather their data.
    virtual int& batch_mode_cnt() = 0;
    // Burns everything staged; false when deferred because batch mode is still on.
    virtual bool burn_all(bool check_batch_mode) = 0;
};

}  // namespace orvex
