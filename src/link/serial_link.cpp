#include "link/serial_link.h"

#include <utility>

#include "core/fatal_error.h"

namespace orvex {
namespace {

const char* const kNoProtocol = "the serial protocol of the chip link is not available yet";

}  // namespace

SerialLink::SerialLink(std::string chip_name, std::string port, int baud)
    : chip_name_(std::move(chip_name)), port_(std::move(port)), baud_(baud) {}

SerialLink::SerialLink(std::string chip_name) : chip_name_(std::move(chip_name)) {}

void SerialLink::connect(const std::string& mode) {
    (void)mode;
    throw FatalError("Failed to connect to " + chip_name_ + " on " + port_.value_or("no port") +
                     ": " + kNoProtocol + ".");
}

void SerialLink::fail_not_connected(const std::string& operation) const {
    throw FatalError(operation + ": the " + chip_name_ + " link is not connected (" + kNoProtocol +
                     ").");
}

std::uint32_t SerialLink::read_reg(std::uint32_t) {
    fail_not_connected("read_reg");
}

void SerialLink::write_reg(std::uint32_t, std::uint32_t, std::uint32_t, int, int) {
    fail_not_connected("write_reg");
}

void SerialLink::update_reg(std::uint32_t, std::uint32_t, std::uint32_t) {
    fail_not_connected("update_reg");
}

std::uint32_t SerialLink::read_efuse(int) {
    fail_not_connected("read_efuse");
}

int SerialLink::get_crystal_freq() {
    fail_not_connected("get_crystal_freq");
}

int SerialLink::get_chip_revision() {
    fail_not_connected("get_chip_revision");
}

SecurityInfo SerialLink::get_security_info() {
    fail_not_connected("get_security_info");
}

KovaPtr detect_chip(const std::string& port, int baud, const std::string& mode) {
    (void)baud;
    (void)mode;
    throw FatalError("Unable to detect the chip on " + port + ": " + kNoProtocol + ".");
}

}  // namespace orvex
