/*
 * Implements the records command family: a table of command specs, and the dispatcher that picks
 * one from the words of a line. The dispatcher matches the leading words to a spec name, answers
 * help requests itself, then parses the remaining words and calls the spec's run function. Each
 * run function gets the store location from the parsed line, calls the record store and prints
 * text, mostly laid out by the table, CSV and JSON writers. Bad input on the line becomes a
 * UsageError, while a broken chain of records ends with an exit request. The spec table is built
 * once and shared by dispatch, help and name hints.
 */
#include "cli/records_commands.h"

#include <algorithm>
#include <map>
#include <regex>
#include <stdexcept>

#include "cli/chain.h"
#include "cli/help.h"
#include "cli/records_output.h"
#include "cli/usage_error.h"
#include "core/closest_names.h"
#include "core/log.h"
#include "orvex/errors.h"
#include "provision/record_store.h"

namespace orvex::cli {
namespace {

using provision::PoolKind;
using provision::RecordStore;

// Opens the store named on the line. A missing location throws UsageError first, so no open is
// tried without a name.
RecordStore open_store(const ParsedCommand& parsed) {
    return RecordStore::open(records_store_location(parsed));
}

void print(const std::string& text) {
    log::print_text(text, "");
}

CommandSpec init_command() {
    CommandSpec spec{.name = "records init",
                     .help =
                         "Make the record store (an SQLite file is created), or bring a store "
                         "of an older schema to this program's. A store that is already "
                         "current is left as it is.",
                     .short_help = "Make or migrate the record store."};
    spec.options.push_back(records_store_option());
    spec.run = [](ParsedCommand& parsed) {
        // This calls init and not open_store, since the store may not exist yet or may have an
        // older schema. The result carries the schema version before and after, which picks the
        // message: equal versions mean nothing changed, a start at 0 means the store was new, and
        // from 1 to 2 would be told as a migration. Equality is tested first.
        const provision::Migration migration = RecordStore::init(records_store_location(parsed));
        const std::string version = std::to_string(migration.to);
        print(migration.from == migration.to
                  ? "The record store is current (schema version " + version + ").\n"
              : migration.from == 0
                  ? "Made the record store (schema version " + version + ").\n"
                  : "Migrated the record store from schema version " +
                        std::to_string(migration.from) + " to " + version + ".\n");
    };
    return spec;
}

CommandSpec pool_add_command() {
    CommandSpec spec{
        .name = "records pool add",
        .help =
            "Add a pool of MAC addresses or of numbers, or another range to a pool. A value "
            "is handed out once, ever: ranges of one pool may not overlap, and MAC ranges "
            "may not overlap any other MAC pool's.",
        .short_help = "Add a pool, or a range to a pool."};
    spec.positionals.push_back(Positional{.name = "name", .metavar = "NAME"});
    spec.options.push_back(records_store_option());
    spec.options.push_back({.names = {"--macs"},
                            .dest = "macs",
                            .help = "MAC addresses FIRST-LAST, e.g. "
                                    "02:00:00:00:00:00-02:00:00:00:00:ff.",
                            .metavar = "FIRST-LAST"});
    spec.options.push_back({.names = {"--numbers"},
                            .dest = "numbers",
                            .help = "Numbers FIRST-LAST, e.g. 1000-1999.",
                            .metavar = "FIRST-LAST"});
    spec.run = [](ParsedCommand& parsed) {
        const std::string name = parsed.words("name").front();
        // One leading letter or digit plus up to 63 more characters gives the limit of 64.
        // regex_match needs the whole name to fit, so an empty name, a blank inside or a leading
        // '-' is refused. The pattern is static, so it is compiled once.
        static const std::regex pool_name("[A-Za-z0-9][A-Za-z0-9_.-]{0,63}");
        if (!std::regex_match(name, pool_name)) {
            throw UsageError("Invalid pool name '" + name +
                             "': letters, digits, '_', '.' and '-', at most 64.");
        }
        const auto macs = parsed.option("macs");
        const auto numbers = parsed.option("numbers");
        // Equal means both options were given or neither was; either way the kind of the pool
        // would be undecided. Past this point exactly one of the two holds a value, which makes
        // the dereference below valid.
        if (macs.has_value() == numbers.has_value()) {
            throw UsageError("Give one of '--macs' and '--numbers'.");
        }
        const PoolKind kind = macs ? PoolKind::mac : PoolKind::number;
        provision::PoolRange range;
        // parse_range reports a malformed range as invalid_argument. It is turned into a
        // UsageError that names the option the user typed. The store is opened only after these
        // checks, so a bad name or range never reaches it.
        try {
            range = provision::parse_range(kind, macs ? *macs : *numbers);
        } catch (const std::invalid_argument& error) {
            throw UsageError(std::string("Invalid value for '") + (macs ? "--macs" : "--numbers") +
                             "': " + error.what() + ".");
        }
        open_store(parsed).add_pool(name, kind, range);
        print("Pool '" + name + "': added " + std::to_string(range.size()) +
              (kind == PoolKind::mac ? " MAC addresses " : " numbers ") +
              format_range(kind, range) + ".\n");
    };
    return spec;
}

CommandSpec pool_status_command() {
    CommandSpec spec{.name = "records pool status",
                     .help =
                         "Show each pool: its ranges, and how many values are reserved for "
                         "a board, burned, voided and still free.",
                     .short_help = "Show the pools."};
    spec.options.push_back(records_store_option());
    spec.run = [](ParsedCommand& parsed) {
        print(pool_status_table(open_store(parsed).pool_status()));
    };
    return spec;
}

CommandSpec list_command() {
    CommandSpec spec{.name = "records list",
                     .help = "List the records, one line each, oldest first.",
                     .short_help = "List the records."};
    spec.options.push_back(records_store_option());
    spec.run = [](ParsedCommand& parsed) {
        print(record_list_table(open_store(parsed).records()));
    };
    return spec;
}

CommandSpec show_command() {
    CommandSpec spec{.name = "records show",
                     .help = "Show one board: the values it was given and every record of it.",
                     .short_help = "Show one board."};
    spec.positionals.push_back(Positional{.name = "board", .metavar = "BOARD"});
    spec.options.push_back(records_store_option());
    spec.run = [](ParsedCommand& parsed) {
        // The board word is compared and shown as typed; no normalising happens here.
        const std::string board = parsed.words("board").front();
        RecordStore store = open_store(parsed);
        const auto allocations = store.allocations_of(board);
        const auto records = store.records({.board = board});
        // A board can have values without records or records without values, and either is enough
        // for a report. Only when both are empty is the board unknown, which is an error of the
        // store and not of usage.
        if (allocations.empty() && records.empty()) {
            throw provision::StoreError("The record store " + store.location() +
                                        " knows no board " + board);
        }
        print(board_report(board, allocations, records));
    };
    return spec;
}

CommandSpec export_command() {
    CommandSpec spec{.name = "records export",
                     .help =
                         "Write the records to standard output, as CSV (one line per record, "
                         "escrow blobs named by block) or as JSON (escrow blobs whole).",
                     .short_help = "Write the records as CSV or JSON."};
    spec.options.push_back(records_store_option());
    spec.options.push_back({.names = {"--format"},
                            .dest = "format",
                            .help = "The form of the export.",
                            .default_value = "csv",
                            .show_default = true,
                            .choices = {"csv", "json"}});
    spec.options.push_back({.names = {"--since"},
                            .dest = "since",
                            .help = "Only the records started at or after this time (UTC), e.g. "
                                    "2027-01-03 or 2027-01-03T09:41:05Z.",
                            .metavar = "TIME"});
    spec.run = [](ParsedCommand& parsed) {
        provision::RecordFilter filter;
        // Without --since the filter keeps its default. A given time is normalised before it goes
        // into the filter, and a time that cannot be read becomes a UsageError before the store is
        // opened.
        if (const auto since = parsed.option("since")) {
            try {
                filter.since = provision::normalised_time(*since);
            } catch (const std::invalid_argument& error) {
                throw UsageError(std::string("Invalid value for '--since': ") + error.what() + ".");
            }
        }
        const auto records = open_store(parsed).records(filter);
        // Only the exact word json selects JSON and anything else gives CSV; the choices of
        // --format are what keep other words out.
        print(parsed.option("format") == "json" ? records_json(records) : records_csv(records));
    };
    return spec;
}

CommandSpec verify_command() {
    CommandSpec spec{.name = "records verify",
                     .help =
                         "Check the chain of records: each record must match its hash and "
                         "carry the hash of the one before. Names the first record that does "
                         "not fit (exit code 2).",
                     .short_help = "Check the chain of records."};
    spec.options.push_back(records_store_option());
    spec.run = [](ParsedCommand& parsed) {
        const provision::ChainCheck check = open_store(parsed).verify();
        // first_bad is set only when some record does not fit. The error is logged here and
        // ExitRequest then carries just the exit code, so a script can tell a broken chain from
        // success. An empty store with no bad record prints a count of 0.
        if (check.first_bad) {
            log::error("Record " + std::to_string(*check.first_bad) +
                       " does not fit the chain: " + check.reason + ".");
            throw ExitRequest(2);
        }
        print("Every record fits the chain (" + std::to_string(check.records) + " records).\n");
    };
    return spec;
}

std::string records_help() {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const CommandSpec& spec : records_commands()) {
        // The names in the table start with "records ", which the usage line already shows, so the
        // prefix is cut: "records pool add" is listed as "pool add". A spec named without that
        // prefix would be cut in the wrong place.
        rows.emplace_back(spec.name.substr(std::string("records ").size()),
                          spec.shown_short_help());
    }
    return "Usage: orvex records COMMAND [OPTIONS] [ARGS]...\n\n" +
           wrap_text(RECORDS_SHORT_HELP, 2) + "\n" + format_section("Commands", rows);
}

bool is_help(const std::string& word) {
    return word == "-h" || word == "--help";
}

}  // namespace

const std::vector<CommandSpec>& records_commands() {
    // Built on the first call and never changed afterwards. find_records_command hands out
    // pointers into this vector, so it has to stay static and constant for them to remain valid. A
    // new command needs only an entry here to be found, listed in the help and offered as a hint.
    static const std::vector<CommandSpec> commands = {
        init_command(), pool_add_command(), pool_status_command(), list_command(),
        show_command(), export_command(),   verify_command()};
    return commands;
}

OptionSpec records_store_option() {
    return {.names = {"--records"},
            .dest = "records",
            .help =
                "The record store: an SQLite database file, or a postgresql:// URL of a "
                "server the stations of a line share.",
            .metavar = "STORE",
            .envvar = "ORVEX_RECORDS",
            .takes_path = true};
}

std::string records_store_location(const ParsedCommand& parsed) {
    const auto location = parsed.option("records");
    // An empty value counts as missing, so a store name that is set but blank gives this error and
    // not an attempt to open a store without a name.
    if (!location || location->empty()) {
        throw UsageError(
            "Missing option '--records' (or the variable ORVEX_RECORDS): name the "
            "record store.");
    }
    return *location;
}

std::optional<std::size_t> records_command_at(const std::vector<std::string>& words,
                                              const CommandSpec& global_options) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // The first word that does not start with '-' stands in the command's place and settles
        // the answer. A later "records", such as an argument of another command, is therefore not
        // taken for the command. An empty word settles it too, with nothing found.
        if (word.empty() || word[0] != '-') {
            return word == "records" ? std::optional(i) : std::nullopt;
        }
        // A word like --name=value brings its value along, so the next word must not be skipped.
        if (word.find('=') != std::string::npos) continue;
        const auto option = std::find_if(
            global_options.options.begin(), global_options.options.end(),
            [&word](const OptionSpec& spec) {
                return std::find(spec.names.begin(), spec.names.end(), word) != spec.names.end();
            });
        // An option that takes a value uses up the next word. If --x is such an option, the words
        // --x records records give index 2, because the first "records" is its value. Flags and
        // unknown options skip nothing.
        if (option != global_options.options.end() && !option->is_flag) ++i;
    }
    return std::nullopt;
}

RecordsCommand find_records_command(const std::vector<std::string>& words) {
    // The command is the longest run of words that names one ("pool add" before "pool").
    RecordsCommand found;
    for (const CommandSpec& spec : records_commands()) {
        const std::string name = spec.name.substr(std::string("records ").size());
        std::string line;
        // Words are added one at a time until the line is as long as the name. For pool add --macs
        // the line grows from "pool" to "pool add", which matches with two words used; the loop
        // then stops, so --macs is left for the parser. With no match the result keeps its null
        // spec and 0 words.
        for (std::size_t n = 0; n < words.size() && line.size() < name.size(); ++n) {
            line += (n == 0 ? "" : " ") + words[n];
            if (line == name) found = {&spec, n + 1};
        }
    }
    return found;
}

void run_records_command(const std::vector<std::string>& words) {
    const auto [found, used] = find_records_command(words);
    if (found == nullptr) {
        // Help is shown for no words at all, for a help word, and for "pool" alone or followed by
        // a help word, since "pool" is only the first half of a name. The empty test must come
        // first, as front() on an empty list is undefined.
        if (words.empty() || is_help(words.front()) ||
            (words.front() == "pool" && (words.size() == 1 || is_help(words[1])))) {
            log::print_text(records_help(), "");
            return;
        }
        std::vector<std::string> names;
        for (const CommandSpec& spec : records_commands()) {
            names.push_back(spec.name.substr(std::string("records ").size()));
        }
        // After "pool" the second word is included, so that "pool ad" is compared with "pool add"
        // and the hint and the message speak of the full name.
        const std::string word =
            words.front() == "pool" && words.size() > 1 ? "pool " + words[1] : words.front();
        const std::string hint = did_you_mean(word, names);
        throw UsageError("No such command 'records " + word + "'." +
                         (hint.empty() ? "" : "\n" + hint));
    }
    const std::vector<std::string> rest(words.begin() + static_cast<long>(used), words.end());
    // Help is looked for before parsing, so it works even when required arguments or the store are
    // absent.
    if (std::any_of(rest.begin(), rest.end(), is_help)) {
        log::print_text(command_help(*found), "");
        return;
    }
    ParsedCommand parsed = parse_command(*found, rest, nullptr);
    found->run(parsed);
}

}  // namespace orvex::cli
