#pragma once

#include "efuse/fields/efuse_field.h"

namespace orvex {

// A calculated value kept in several part fields: shown as the parts put together; saving either
// is refused or writes each part's share of the value.
class EfuseSplitValueField : public EfuseField {
  public:
    EfuseSplitValueField(KovaEfusesBase& parent, const Field& record, const FieldTraits& traits,
                         const SplitValue& split);
    EfuseValue get(bool from_read = true) override;
    void save(const EfuseValue& new_value) override;

  private:
    const FieldPart& checked(const FieldPart& part);
    const SplitValue& split_;
};

// Chip (wafer) version put together from several fields; on the classic chip also from a
// register bit.
class EfuseWafer : public EfuseSplitValueField {
  public:
    EfuseWafer(KovaEfusesBase& parent, const Field& record, const FieldTraits& traits)
        : EfuseSplitValueField(parent, record, traits, traits.wafer) {}
    EfuseValue get(bool from_read = true) override;
};

// Package version of the classic chip.
class EfusePkg : public EfuseSplitValueField {
  public:
    EfusePkg(KovaEfusesBase& parent, const Field& record, const FieldTraits& traits)
        : EfuseSplitValueField(parent, record, traits, traits.pkg) {}
};

// PSRAM capacity.
class EfusePsramCap : public EfuseSplitValueField {
  public:
    EfusePsramCap(KovaEfusesBase& parent, const Field& record, const FieldTraits& traits)
        : EfuseSplitValueField(parent, record, traits, traits.psram_cap) {}
};

// Flash sector of the recovery bootloader.
class EfuseBtldrRecoveryField : public EfuseSplitValueField {
  public:
    EfuseBtldrRecoveryField(KovaEfusesBase& parent, const Field& record, const FieldTraits& traits)
        : EfuseSplitValueField(parent, record, traits, traits.recovery_sector) {}
};

// Anti-rollback secure version of the bootloader.
class EfuseBtldrAntiRollbackField : public EfuseSplitValueField {
  public:
    EfuseBtldrAntiRollbackField(KovaEfusesBase& parent, const Field& record,
                                const FieldTraits& traits)
        : EfuseSplitValueField(parent, record, traits, traits.anti_rollback) {}
};

}  // namespace orvex
