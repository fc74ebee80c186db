#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

// The console log: every line the program shows goes through here, so tests and library callers
// can redirect it and colour is decided in one place.
namespace orvex::log {

// Where print() and note() write (standard output by default) and where error() writes
// (standard error by default). Passing nullptr restores the default.
void set_output(std::ostream* out);
void set_error_output(std::ostream* err);
std::ostream& output();
std::ostream& error_output();

// While it lives, what this thread prints goes to `out` and `err` instead (one run among several
// of a process, such as one port of a station, each keeping its own lines); other threads are
// not affected.
class ThreadOutput {
  public:
    ThreadOutput(std::ostream& out, std::ostream& err);
    ~ThreadOutput();
    ThreadOutput(const ThreadOutput&) = delete;
    ThreadOutput& operator=(const ThreadOutput&) = delete;

  private:
    std::ostream* previous_out_;
    std::ostream* previous_err_;
};

// Standard output is flushed after every line only on a terminal; elsewhere it is written in large
// pieces. flush() writes out what is held back: it runs before every message on the error output
// and before the program waits (for the confirmation, for a chip, for a held-back interrupt).
void flush();

// Quiet mode (--quiet): standard output keeps only what the commands produce, so a script can
// read a summary, a value or a JSON document as it is. status() lines are left out and notes go
// to the error output.
void set_quiet(bool quiet);

// Document mode: a command writes a document (a manifest) to standard output, so every other line
// of the run goes to the error output and standard output holds the document alone.
void set_document_mode(bool on);
// A line of a command's document: to the output, in document mode or not.
void document(std::string_view line);

// Writes `text` followed by `end` (a line break unless told otherwise).
void print_text(std::string_view text, std::string_view end = "\n");

// Writes the parts joined by one blank, then a line break.
template <typename... Parts>
void print(const Parts&... parts) {
    std::ostringstream line;
    bool first = true;
    ((line << (first ? "" : " ") << parts, first = false), ...);
    print_text(line.str());
}

// Progress a script reading the output does not want (the version line, the run banners).
void status(std::string_view text);
void note(std::string_view text);
// A line about where a command put its result (a file it wrote): on standard output, but under
// --quiet, where standard output holds only results, on the error output.
void progress(std::string_view text);
// A note that goes to the error output in every mode, so that what standard output holds does not
// change with it.
void side_note(std::string_view text);
void error(std::string_view text);

}  // namespace orvex::log
