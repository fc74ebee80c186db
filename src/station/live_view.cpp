/*
 * Keeps the last known status of each port and the totals, and writes them to a stream in one of
 * two ways. In place, a change or a clock tick rewrites the whole block of lines; otherwise a line
 * is appended when something other than the time changed. The port workers share one view, so
 * update, update_totals and tick take the mutex before they touch the stored state or the stream.
 */
#include "station/live_view.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace orvex::station {
namespace {

std::string fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Longer text comes back whole: this widens a column but does not cut it.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// An empty string means no colour; port_line tests for it and then leaves out the reset code too.
const char* colour_of(PortPhase phase) {
    switch (phase) {
        case PortPhase::done:
            return "\033[32m";
        case PortPhase::failed:
            return "\033[31m";
        case PortPhase::burning:
            return "\033[33m";
        default:
            return "";
    }
}

// Gives 0 when the size cannot be read, which the view takes as no limit.
std::size_t terminal_width() {
    winsize size{};
    return ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

}  // namespace

std::string phase_text(const PortStatus& status) {
    switch (status.phase) {
        case PortPhase::waiting:
            return "waiting";
        case PortPhase::identifying:
            return "identifying";
        case PortPhase::burning:
            return status.detail.empty() ? "burning" : "burning " + status.detail;
        case PortPhase::verifying:
            return "verifying";
        case PortPhase::done:
            return "done";
        case PortPhase::failed:
            return status.detail.empty() ? "failed" : "failed: " + status.detail;
    }
    return "";
}

// Both ratios are guarded against a zero divisor. With 5 done and 1 failed after 127 seconds, the
// yield is 500 / 6 = "83.3%" and the rate 18000 / 127 = "142".
std::string totals_text(const JobTotals& totals) {
    const int ended = totals.done + totals.failed;
    const std::string yield = ended == 0 ? "-" : fixed(100.0 * totals.done / ended, 1) + "%";
    const std::string rate = totals.elapsed_seconds <= 0 || totals.done == 0
                                 ? "-"
                                 : fixed(totals.done * 3600.0 / totals.elapsed_seconds, 0);
    return "done " + std::to_string(totals.done) + "  failed " + std::to_string(totals.failed) +
           "  yield " + yield + "  " + rate + " boards/hour";
}

LiveView::LiveView(std::ostream& out, std::vector<std::string> ports, bool redraw_in_place,
                   bool colour, std::size_t width)
    : out_(out), in_place_(redraw_in_place), colour_(colour), width_(width) {
    for (std::string& port : ports) {
        // Measured before the name is moved away on the next line.
        port_column_ = std::max(port_column_, port.size());
        ports_.push_back(PortStatus{.port = std::move(port)});
    }
}

namespace {

LiveView view_on(std::ostream& out, int fd, std::vector<std::string> ports) {
    const bool terminal = ::isatty(fd) != 0;
    // NO_COLOR counts as soon as it exists, even empty. The view holds a mutex and cannot be
    // copied or moved, so it is built directly in the return statement.
    return LiveView(out, std::move(ports), terminal, terminal && std::getenv("NO_COLOR") == nullptr,
                    terminal ? terminal_width() : 0);
}

}  // namespace

LiveView LiveView::on_standard_output(std::vector<std::string> ports) {
    return view_on(std::cout, STDOUT_FILENO, std::move(ports));
}

LiveView LiveView::on_error_output(std::vector<std::string> ports) {
    return view_on(std::cerr, STDERR_FILENO, std::move(ports));
}

std::string LiveView::port_line(const PortStatus& status) const {
    std::string phase = phase_text(status);
    const std::string time = status.seconds > 0 ? fixed(status.seconds, 1) + " s" : "";
    std::string rest;
    if (in_place_) {
        // Columns of fixed width, so that a redraw moves nothing but what changed.
        phase = padded(phase, 24);
        rest = "  " + padded(status.identity, 24) + "  " + padded(status.mac, 17) + "  " + time;
        // Measured without colour codes, which take no columns and are added after the cut.
        if (width_ > 0 && port_column_ + 2 + phase.size() + rest.size() >= width_) {
            // Keeps the line to width - 1 columns. At width 60 with a port column of 12, the room
            // is 45: all 24 of the phase and 21 of the rest. The comparison comes first because
            // the sizes are unsigned and the subtraction would wrap on a very narrow terminal.
            const std::size_t room = width_ - 1 > port_column_ + 2 ? width_ - 3 - port_column_ : 0;
            const std::string whole = (phase + rest).substr(0, room);
            // Splits the cut text where the phase ended, so the colour still covers the phase
            // alone.
            phase = whole.substr(0, std::min(phase.size(), whole.size()));
            rest = whole.substr(phase.size());
        }
    } else {
        for (const std::string* part : {&status.identity, &status.mac, &time}) {
            if (!part->empty()) rest += "  " + *part;
        }
    }
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    // With nothing after it, the phase's own padding is trailing space as well.
    if (rest.empty()) {
        while (!phase.empty() && phase.back() == ' ') phase.pop_back();
    }
    const std::string port = padded(status.port, port_column_) + "  ";
    if (colour_ && *colour_of(status.phase) != '\0') {
        return port + colour_of(status.phase) + phase + "\033[0m" + rest;
    }
    return port + phase + rest;
}

// The caller holds mutex_.
void LiveView::redraw() {
    std::string text;
    // Each draw leaves the cursor on the line below the totals, so three ports mean moving up four
    // lines. The first draw has nothing to move over.
    if (drawn_) text += "\033[" + std::to_string(ports_.size() + 1) + "A";
    // Each line is erased first, or a shorter text would leave the end of the old one behind.
    for (const PortStatus& status : ports_) text += "\r\033[2K" + port_line(status) + "\n";
    std::string totals = totals_text(totals_);
    if (width_ > 0 && totals.size() >= width_) totals.resize(width_ - 1);
    text += "\r\033[2K" + totals + "\n";
    out_ << text << std::flush;
    drawn_ = true;
}

void LiveView::update(std::size_t port_index, const PortStatus& status) {
    std::lock_guard lock(mutex_);
    if (port_index >= ports_.size()) return;
    PortStatus& shown = ports_[port_index];
    // The seconds are left out on purpose: a plain view would otherwise write a line for time
    // alone.
    const bool changed = shown.phase != status.phase || shown.detail != status.detail ||
                         shown.identity != status.identity || shown.mac != status.mac;
    // The name given at construction is kept, since the column width was computed from it.
    const std::string port = shown.port;
    shown = status;
    shown.port = port;
    if (in_place_) {
        redraw();
    } else if (changed) {
        out_ << port_line(shown) << "\n" << std::flush;
    }
}

void LiveView::update_totals(const JobTotals& totals) {
    std::lock_guard lock(mutex_);
    const bool changed = totals.done != totals_.done || totals.failed != totals_.failed;
    totals_ = totals;
    if (in_place_) {
        redraw();
    } else if (changed) {
        out_ << totals_text(totals_) << "\n" << std::flush;
    }
}

void LiveView::tick(const std::vector<double>& seconds_per_port, double elapsed_seconds) {
    std::lock_guard lock(mutex_);
    // Stops at the shorter list; ports without a new time keep their old one.
    for (std::size_t i = 0; i < ports_.size() && i < seconds_per_port.size(); ++i) {
        ports_[i].seconds = seconds_per_port[i];
    }
    // Stored for a plain view too, where the next totals line uses it for its rate.
    totals_.elapsed_seconds = elapsed_seconds;
    if (in_place_) redraw();
}

}  // namespace orvex::station
