#include "cli/station_line.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "cli/chain.h"
#include "cli/entry.h"
#include "cli/global_options.h"
#include "cli/group.h"
#include "cli/usage_error.h"
#include "core/fatal_error.h"
#include "core/log.h"
#include "provision/attempt_record.h"
#include "provision/kept_connections.h"
#include "station/job_plan.h"
#include "station/port_check.h"
#include "station/port_list.h"
#include "station/station_job.h"

namespace orvex::cli {
namespace {

using Words = std::vector<std::string>;

// Takes the value of `name` out of `words` ("--name VALUE" or "--name=VALUE"), every time it is
// given; `short_name` too when not empty.
Words take_values(Words& words, const std::string& name, const std::string& short_name = "") {
    Words values, rest;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if ((word == name || (!short_name.empty() && word == short_name))) {
            if (i + 1 >= words.size())
                throw UsageError("Option '" + word + "' requires an argument.");
            values.push_back(words[++i]);
        } else if (word.rfind(name + "=", 0) == 0) {
            values.push_back(word.substr(name.size() + 1));
        } else {
            rest.push_back(word);
        }
    }
    words = rest;
    return values;
}

bool take_flag(Words& words, const std::string& name) {
    Words rest;
    bool found = false;
    for (const std::string& word : words) {
        if (word == name) {
            found = true;
        } else {
            rest.push_back(word);
        }
    }
    words = rest;
    return found;
}

bool is_pattern(const std::string& word) {
    return word.find_first_of("*?[") != std::string::npos;
}

// The manifest of a provision group: its first word that is not an option or an option's value.
std::string manifest_of(const Words& words) {
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--records" || word == "--station" || word == "--operator") {
            ++i;
        } else if (word.empty() || word.front() != '-' || word == "-") {
            return word;
        }
    }
    throw UsageError("Missing argument 'MANIFEST'.");
}

int max_boards_of(const Words& given) {
    if (given.empty()) return 0;
    const std::string& text = given.back();
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 1 || value > 1'000'000) {
        throw UsageError("Invalid value for '--max-boards': '" + text +
                         "' is not a number of boards from 1 to 1000000.");
    }
    return static_cast<int>(value);
}

}  // namespace

std::optional<int> run_station_line(const std::vector<std::vector<std::string>>& groups) {
    std::size_t at = 0;
    for (std::size_t i = 1; i < groups.size(); ++i) {
        if (!groups[i].empty() && groups[i].front() == "provision") at = i;
    }
    if (at == 0) return std::nullopt;
    Words leading = groups.front();
    const Words given_ports = take_values(leading, "--port", "-p");
    Words provision = groups[at];
    const bool continuous = take_flag(provision, "--continuous");
    const Words max_boards = take_values(provision, "--max-boards");
    const Words events = take_values(provision, "--events");
    const bool station = given_ports.size() > 1 ||
                         (given_ports.size() == 1 && is_pattern(given_ports.front())) ||
                         continuous || !max_boards.empty() || !events.empty();
    if (!station) return std::nullopt;
    // Standard output holds the events alone then: the plan, the question and every message of
    // the job go to the error output.
    std::optional<log::ThreadOutput> events_on_output;
    if (!events.empty() && events.back() == "-") events_on_output.emplace(std::cerr, std::cerr);
    if (groups.size() > 2) {
        throw UsageError(
            "A station job (more than one port, --continuous, --max-boards or "
            "--events) runs 'provision' alone on its line.");
    }
    if (given_ports.empty()) throw UsageError("A station job needs its ports: give --port.");
    const station::PortList ports = station::expand_ports(given_ports);
    if (!ports.problems.empty()) {
        std::string text;
        for (const std::string& problem : ports.problems)
            text += (text.empty() ? "" : "\n") + problem;
        throw UsageError(text);
    }
    const bool dry_run = take_flag(leading, "--dry-run");
    const bool do_not_confirm = take_flag(leading, "--do-not-confirm");
    Words provision_words = provision;
    const Words store = take_values(provision_words, "--records");
    const char* from_environment = std::getenv("ORVEX_RECORDS");
    const std::string location = !store.empty()                ? store.back()
                                 : from_environment != nullptr ? from_environment
                                                               : "";
    if (location.empty()) {
        throw UsageError("Missing option '--records': provision records every board in a store.");
    }
    // The job's boards each open the store: the connections are opened while the ports connect,
    // and every port keeps its own for its next board.
    provision::KeptConnections connections(location);
    // The manifest is checked on a blank board of the line's chip, made as --virt makes it.
    RunOptions blank_board = run_options_of(parse_options(Group::global_options(), leading));
    blank_board.port.reset();
    blank_board.virt = true;
    blank_board.virt_efuse_file.reset();
    std::string plan =
        station::job_plan(manifest_of(provision), location, ports.ports, blank_board);
    if (dry_run) {
        // A dry run also reads the identity of the board on every port; nothing is written.
        const auto checks = station::check_ports(ports.ports, [&](const std::string& port) {
            Words line = leading;
            line.insert(line.end(), {"-q", "--port", port, "identify", "--format", "json"});
            return exit_code_of(line);
        });
        plan += "\n" + station::port_check_text(checks);
        const auto unusable = std::count_if(checks.begin(), checks.end(),
                                            [](const station::PortCheck& c) { return !c.ready; });
        if (unusable > 0) {
            log::print_text(plan);
            throw FatalError("Dry run: " + std::to_string(unusable) + " of " +
                             std::to_string(checks.size()) +
                             " ports cannot be used; nothing was burned.");
        }
    }
    station::confirm_job(plan, do_not_confirm, dry_run);
    // Every board's run hashes its manifest with OpenSSL's libcrypto, which is loaded and set up
    // on first use: done here once, rather than by one port while all the others wait for it.
    provision::sha256_hex("");
    const station::RunBoard run_board = [&](const std::string& port) {
        Words line = leading;
        line.insert(line.end(), {"--port", port, "--do-not-confirm"});
        line.insert(line.end(), provision.begin(), provision.end());
        return exit_code_of(line);
    };
    connections.open_ahead(ports.ports.size());
    return station::run_job(ports.ports, run_board,
                            {.continuous = continuous,
                             .max_boards = max_boards_of(max_boards),
                             .events = events.empty() ? "" : events.back(),
                             .port_ended = [&connections] { connections.close_one(); }});
}

}  // namespace orvex::cli
