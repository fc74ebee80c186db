#pragma once

#include "efuse/controller/controller_host.h"

namespace orvex {

class KovaEfusesBase;

// Lets a controller drive an eFuse set: its link, its blocks' error state and its fields.
class EfuseSetHost : public ControllerHost {
  public:
    explicit EfuseSetHost(KovaEfusesBase& set) : set_(set) {}

    KOVALoader& kova() override;
    void reconnect() override;
    bool debug() const override;
    int block_count() const override;
    void set_block_errors(int block_id, int num_errors, bool fail) override;
    void set_block0_error_words(const std::vector<std::uint32_t>& words) override;
    void print_block0_error_bits() override;
    // A field the chip does not define counts as neither burned nor pending.
    FieldBurnState field_burn_state(std::string_view field_name) override;
    // Throws BurnEndedConnection.
    [[noreturn]] void exit_process(int status) override;

  private:
    KovaEfusesBase& set_;
};

}  // namespace orvex
