#include "core/log.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace orvex::log {
namespace {

std::ostream* g_out = nullptr;
std::ostream* g_err = nullptr;
// A thread's own destinations (ThreadOutput), before the process's.
thread_local std::ostream* t_out = nullptr;
thread_local std::ostream* t_err = nullptr;
// Set for a whole line; a station's workers read them at once.
std::atomic<bool> g_quiet = false;
std::atomic<bool> g_document = false;

// Colour only on a terminal, and never when NO_COLOR is set.
bool use_colour(std::ostream& stream, int fd) {
    // For any other stream the descriptor says nothing about where the text ends up, so it stays
    // plain.
    if ((&stream != &std::cout && &stream != &std::cerr) || std::getenv("NO_COLOR") != nullptr) {
        return false;
    }
    return isatty(fd) != 0;
}

// A person watching a terminal sees every line as it is printed. Into a pipe or a file the lines
// are written in large pieces: a summary is then a few write calls instead of one per line.
bool flush_every_line(const std::ostream& stream) {
    static const bool terminal = isatty(STDOUT_FILENO) != 0;
    return &stream == &std::cout && terminal;
}

void write_line(std::ostream& stream, std::string_view text, std::string_view end) {
    stream << text << end;
    if (flush_every_line(stream)) stream.flush();
}

// Messages for a person: standard output is flushed first, so that where both streams go to one
// place (2>&1) the message stands after the lines printed before it. One write per message.
void write_message(std::string_view colour, std::string_view text) {
    flush();
    std::ostream& err = error_output();
    std::string line;
    if (use_colour(err, STDERR_FILENO)) {
        line.append(colour).append(text).append("\033[0m\n");
    } else {
        line.append(text).append("\n");
    }
    err << line;
    err.flush();
}

}  // namespace

void set_output(std::ostream* out) {
    g_out = out;
}
void set_error_output(std::ostream* err) {
    g_err = err;
}
std::ostream& output() {
    if (t_out != nullptr) return *t_out;
    return g_out != nullptr ? *g_out : std::cout;
}
std::ostream& error_output() {
    if (t_err != nullptr) return *t_err;
    return g_err != nullptr ? *g_err : std::cerr;
}

ThreadOutput::ThreadOutput(std::ostream& out, std::ostream& err)
    : previous_out_(t_out), previous_err_(t_err) {
    t_out = &out;
    t_err = &err;
}
ThreadOutput::~ThreadOutput() {
    t_out = previous_out_;
    t_err = previous_err_;
}

void flush() {
    output().flush();
}

void set_document_mode(bool on) {
    g_document = on;
}

void document(std::string_view line) {
    write_line(output(), line, "\n");
}

void print_text(std::string_view text, std::string_view end) {
    if (g_document) {
        flush();  // the document's lines before it, where both streams go to one place
        write_line(error_output(), text, end);
        error_output().flush();
    } else {
        write_line(output(), text, end);
    }
}

void set_quiet(bool quiet) {
    g_quiet = quiet;
}

void status(std::string_view text) {
    // In document mode without quiet, print_text() sends this line to the error output.
    if (!g_quiet) print_text(text);
}

void note(std::string_view text) {
    static constexpr std::string_view yellow = "\033[33m";
    if (g_quiet || g_document) {
        write_message(yellow, text);
    } else if (use_colour(output(), STDOUT_FILENO)) {
        write_line(output(), std::string(yellow).append(text).append("\033[0m"), "\n");
    } else {
        write_line(output(), text, "\n");
    }
}

void progress(std::string_view text) {
    if (!g_quiet) {
        print_text(text);
        return;
    }
    flush();
    write_line(error_output(), text, "\n");
    error_output().flush();
}

void side_note(std::string_view text) {
    write_message("\033[33m", text);
}

void error(std::string_view text) {
    write_message("\033[31m", text);
}

}  // namespace orvex::log
