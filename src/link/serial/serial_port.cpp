/*
 * Opens a terminal device in raw mode, holds it exclusively and moves bytes through a non-blocking
 * descriptor. The constructor either yields a port that is ready for use or throws with the
 * descriptor closed. Writing and reading try the system call first and wait in poll only when it
 * moved nothing, each against a deadline on the steady clock. Once close() has set fd_ to -1,
 * transfers throw, while discard_input and set_modem_lines do nothing.
 */
#include "link/serial/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/fatal_error.h"
#include "core/log.h"

namespace orvex {
namespace {

// How long a write may wait for the line to take the bytes.
constexpr auto WRITE_TIMEOUT = std::chrono::seconds(2);

// Gives 0 for a rate outside the list, which the constructor turns into a refusal before it
// touches the device.
speed_t speed_of(int baud) {
    switch (baud) {
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        case 460800:
            return B460800;
        case 500000:
            return B500000;
        case 576000:
            return B576000;
        case 921600:
            return B921600;
        case 1000000:
            return B1000000;
        case 1152000:
            return B1152000;
        case 1500000:
            return B1500000;
        case 2000000:
            return B2000000;
        case 3000000:
            return B3000000;
        default:
            return 0;
    }
}

std::string system_error(int error) {
    return std::strerror(error);
}

// Rounds up, so that 300 microseconds left become 1 ms and not 0, which read_until takes as a
// deadline that has passed. A deadline in the past gives 0, not a negative number, which poll
// would take as no limit.
int remaining_ms(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

SerialPort::SerialPort(std::string path, int baud) : path_(std::move(path)), baud_(baud) {
    const speed_t speed = speed_of(baud);
    if (speed == 0) {
        throw FatalError("The baud rate " + std::to_string(baud) +
                         " is not supported; use one of 9600, 19200, 38400, 57600, 115200, "
                         "230400, 460800, 921600, 1500000, 2000000 or 3000000.");
    }
    // O_NONBLOCK keeps open from waiting for a carrier signal and lets read and write return at
    // once; O_CLOEXEC keeps a started program from inheriting the descriptor and, with it, the
    // lock.
    fd_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        if (error == ENOENT) {
            throw FatalError("Could not open " + path_ + ", the port doesn't exist");
        }
        if (error == EBUSY) {
            throw FatalError(
                "Could not open " + path_ +
                ": the port is busy (another program, perhaps another orvex, holds it)");
        }
        throw FatalError("Could not open " + path_ + ": " + system_error(error));
    }
    // A destructor does not run when its constructor throws, so from here on a failure has to pass
    // through the handler that closes the descriptor.
    try {
        if (!::isatty(fd_)) {
            throw FatalError("Could not open " + path_ + ": it is not a serial port");
        }
        // The lock keeps a second orvex off the port, whoever runs it; TIOCEXCL also keeps off
        // programs that do not ask for the lock.
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            throw FatalError("Could not open " + path_ + ": " +
                             (error == EWOULDBLOCK
                                  ? std::string("the port is busy (another program, perhaps "
                                                "another orvex, holds it)")
                                  : system_error(error)));
        }
        ::ioctl(fd_, TIOCEXCL);
        termios tio{};
        if (::tcgetattr(fd_, &tio) != 0) {
            throw FatalError("Could not set up " + path_ + ": " + system_error(errno));
        }
        ::cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        // Hardware flow control would let the driver move RTS, which set_modem_lines needs for
        // itself.
        tio.c_cflag &= ~(CSTOPB | CRTSCTS);
        // Software flow control would take the bytes 0x11 and 0x13 out of the binary stream.
        tio.c_iflag &= ~(IXON | IXOFF | IXANY);
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
        if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
            throw FatalError("Could not set " + path_ + " to " + std::to_string(baud) +
                             " baud: " + system_error(errno));
        }
        ::tcflush(fd_, TCIOFLUSH);
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        throw;
    }
}

SerialPort::~SerialPort() {
    close();
}

void SerialPort::close() {
    if (fd_ < 0) return;
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);  // also releases the lock
    fd_ = -1;
}

void SerialPort::write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) throw FatalError("The port " + path_ + " is closed");
    // The deadline covers the whole call, not each piece: the driver may take just a part, and the
    // loop goes on from `done`.
    const auto deadline = Clock::now() + WRITE_TIMEOUT;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            throw FatalError("Writing to " + path_ + " failed: " + system_error(errno));
        }
        pollfd pfd{fd_, POLLOUT, 0};
        if (::poll(&pfd, 1, remaining_ms(deadline)) == 0 && Clock::now() >= deadline) {
            throw FatalError("Writing to " + path_ + " timed out: the port takes no data");
        }
    }
}

std::vector<std::uint8_t> SerialPort::read_until(Clock::time_point deadline) {
    if (fd_ < 0) throw FatalError("The port " + path_ + " is closed");
    std::vector<std::uint8_t> out;
    while (true) {
        std::uint8_t buffer[4096];
        // Reading comes before the deadline check, so a deadline already past still yields bytes
        // that are waiting. The first piece, at most 4096 bytes, is returned; an empty result
        // means the time ran out.
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            out.insert(out.end(), buffer, buffer + n);
            return out;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            // EIO: the other end went away (a closed pseudo-terminal, an unplugged adapter).
            throw FatalError("Reading from " + path_ + " failed: " + system_error(errno));
        }
        const int wait = remaining_ms(deadline);
        if (wait == 0) return out;
        log::flush();  // what was printed shows while the chip is awaited
        pollfd pfd{fd_, POLLIN, 0};
        ::poll(&pfd, 1, wait);
    }
}

void SerialPort::discard_input() {
    if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
}

bool SerialPort::set_modem_lines(bool dtr, bool rts) {
    if (fd_ < 0) return false;
    int lines = 0;
    if (::ioctl(fd_, TIOCMGET, &lines) != 0) return false;
    // Starting from the current state leaves the other line bits alone, and one TIOCMSET puts both
    // lines in place together.
    lines = dtr ? (lines | TIOCM_DTR) : (lines & ~TIOCM_DTR);
    lines = rts ? (lines | TIOCM_RTS) : (lines & ~TIOCM_RTS);
    return ::ioctl(fd_, TIOCMSET, &lines) == 0;
}

}  // namespace orvex
