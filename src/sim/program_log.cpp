/*
 * Appends one line of text to a file for each block that a controller reports as programmed. The
 * constructor opens the file, watch() makes append() the controller's observer, and each report is
 * then written through the one descriptor.
 */
#include "sim/program_log.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace orvex::sim {

ProgramLog::ProgramLog(const std::string& path)
    : path_(path), fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)) {
    if (fd_.get() < 0) {
        throw std::runtime_error("cannot open the programming log " + path + ": " +
                                 std::strerror(errno));
    }
}

void ProgramLog::watch(EmulateEfuseControllerBase& controller) {
    // The callback holds the address of this object, so the log must not be moved after this call.
    controller.program_observer = [this](const BlockDefinition& row, const BlockWords& data) {
        append(row, data);
    };
}

void ProgramLog::append(const BlockDefinition& row, const BlockWords& data) {
    std::string line = row.name + " ";
    // Two digits and the closing null. The leading zero is kept, so 0x0a becomes "0a" and a byte
    // takes two characters whatever its value.
    char hex[3];
    for (std::uint8_t byte : words_to_address_bytes(data)) {
        std::snprintf(hex, sizeof hex, "%02x", byte);
        line += hex;
    }
    line += "\n";
    // One write per line on an append-only file: a reader never sees half a line.
    if (::write(fd_.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        throw std::runtime_error("cannot write the programming log " + path_ + ": " +
                                 std::strerror(errno));
    }
}

}  // namespace orvex::sim
