#pragma once

#include <string>

namespace orvex {

class KovaEfusesBase;

// The summary's closing line on chips whose flash supply (VDD_SPI) is chosen by eFuses:
// VDD_SPI_FORCE, VDD_SPI_XPD and VDD_SPI_TIEH, the first that applies.
std::string vdd_spi_summary_text(KovaEfusesBase& efuses);

}  // namespace orvex
