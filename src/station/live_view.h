#pragma once

#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

// What the operator of a station sees: one line per port and a line of totals. On a terminal the
// lines are redrawn in place; into a pipe or a file each change is one plain line, so a log of
// the job reads as a list of events.
namespace orvex::station {

enum class PortPhase { waiting, identifying, burning, verifying, done, failed };

struct PortStatus {
    std::string port{};
    PortPhase phase = PortPhase::waiting;
    // While burning "block 2 of 5"; when failed, why.
    std::string detail{};
    std::string identity{};  // the board, as identify shows it in short
    std::string mac{};
    double seconds = 0;  // since the board was seen
};

struct JobTotals {
    int done = 0;
    int failed = 0;
    double elapsed_seconds = 0;
};

std::string phase_text(const PortStatus& status);
// "done 5  failed 1  yield 83.3%  142 boards/hour"; yield and rate are "-" before they mean
// anything.
std::string totals_text(const JobTotals& totals);

class LiveView {
  public:
    // `width` bounds a redrawn line (a line that wraps would break the redraw); 0 for none.
    LiveView(std::ostream& out, std::vector<std::string> ports, bool redraw_in_place, bool colour,
             std::size_t width = 0);
    // Standard output: redrawn on a terminal, in colour unless NO_COLOR is set.
    static LiveView on_standard_output(std::vector<std::string> ports);
    // The same on the error output, for a job whose event stream takes standard output.
    static LiveView on_error_output(std::vector<std::string> ports);

    void update(std::size_t port_index, const PortStatus& status);
    void update_totals(const JobTotals& totals);
    // The clock moved: a terminal view redraws its times; a plain view writes nothing.
    void tick(const std::vector<double>& seconds_per_port, double elapsed_seconds);

  private:
    std::string port_line(const PortStatus& status) const;
    void redraw();

    std::mutex mutex_;
    std::ostream& out_;
    std::vector<PortStatus> ports_;
    JobTotals totals_;
    bool in_place_;
    bool colour_;
    std::size_t width_;
    std::size_t port_column_ = 0;
    bool drawn_ = false;
};

}  // namespace orvex::station
