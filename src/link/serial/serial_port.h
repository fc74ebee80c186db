#pragma once

#include <string>

#include "link/protocol/byte_channel.h"

// A serial port through termios: raw 8N1 at a chosen baud rate, held exclusively, with the modem
// lines that reset a chip when the port has them.
namespace orvex {

class SerialPort : public protocol::ByteChannel {
  public:
    // Opens `path` at `baud`. FatalError when it does not exist, is no serial port, is busy (held
    // by another program, another orvex included) or cannot run at that baud rate.
    SerialPort(std::string path, int baud);
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    void write(std::span<const std::uint8_t> bytes) override;
    std::vector<std::uint8_t> read_until(Clock::time_point deadline) override;
    void discard_input() override;

    // Sets DTR and RTS; false when the port has no modem lines (a pseudo-terminal, for one).
    bool set_modem_lines(bool dtr, bool rts);

    void close();
    bool is_open() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    int baud() const { return baud_; }

  private:
    std::string path_;
    int baud_;
    int fd_ = -1;
};

}  // namespace orvex
