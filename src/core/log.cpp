/*
 * Sends the console lines of a run to an output or an error stream and decides about colour. The
 * setters change file-wide state without a lock, and each write consults that state anew, so a
 * redirect or a change of mode affects the lines after it.
 */
#include "core/log.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace orvex::log {
namespace {

// Null means std::cout here and std::cerr for g_err. Neither stream is owned, so a redirect must
// be undone before its stream is destroyed.
std::ostream* g_out = nullptr;
std::ostream* g_err = nullptr;
bool g_quiet = false;
bool g_document = false;

// Colour only on a terminal, and never when NO_COLOR is set.
bool use_colour(std::ostream& stream, int fd) {
    // For any other stream the descriptor says nothing about where the text ends up, so it stays
    // plain.
    if ((&stream != &std::cout && &stream != &std::cerr) || std::getenv("NO_COLOR") != nullptr) {
        return false;
    }
    return isatty(fd) != 0;
}

void write_coloured(std::ostream& stream, int fd, std::string_view colour, std::string_view text) {
    if (use_colour(stream, fd)) {
        stream << colour << text << "\033[0m\n";
    } else {
        stream << text << '\n';
    }
    stream.flush();
}

}  // namespace

void set_output(std::ostream* out) {
    g_out = out;
}
void set_error_output(std::ostream* err) {
    g_err = err;
}
std::ostream& output() {
    return g_out != nullptr ? *g_out : std::cout;
}
std::ostream& error_output() {
    return g_err != nullptr ? *g_err : std::cerr;
}

void set_document_mode(bool on) {
    g_document = on;
}

void document(std::string_view line) {
    std::ostream& out = output();
    out << line << '\n';
    out.flush();
}

void print_text(std::string_view text, std::string_view end) {
    std::ostream& out = g_document ? error_output() : output();
    out << text << end;
    out.flush();
}

void set_quiet(bool quiet) {
    g_quiet = quiet;
}

void status(std::string_view text) {
    // In document mode without quiet, print_text() sends this line to the error output.
    if (!g_quiet) print_text(text);
}

void note(std::string_view text) {
    if (g_quiet || g_document) {
        write_coloured(error_output(), STDERR_FILENO, "\033[33m", text);
    } else {
        write_coloured(output(), STDOUT_FILENO, "\033[33m", text);
    }
}

void error(std::string_view text) {
    write_coloured(error_output(), STDERR_FILENO, "\033[31m", text);
}

}  // namespace orvex::log
