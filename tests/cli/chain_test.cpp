#include "cli/chain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/usage_error.h"

namespace orvex::cli {
namespace {

using Words = std::vector<std::string>;

// Each group stands in brackets with one blank between its words, so an empty group shows as [].
// That makes the leading group visible on lines that start with a command.
std::string joined(const WordGroups& groups) {
    std::string text;
    for (const auto& group : groups) {
        text += "[";
        for (std::size_t i = 0; i < group.size(); ++i) {
            text += (i == 0 ? "" : " ") + group[i];
        }
        text += "]";
    }
    return text;
}

// Cuts at every single blank: two in a row would give an empty word, while an empty line gives no
// words at all.
Words split_words(const std::string& line) {
    Words words;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t end = line.find(' ', start);
        // When no blank is left, end is npos and end - start is a huge count, which substr limits
        // to the rest of the line.
        words.push_back(line.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return words;
}

// How a line is cut into command groups and which read commands run again at the end.
TEST(ChainedLine, SplitsIntoGroupsAndRepeatsReadCommands) {
    struct Case {
        std::string line;
        std::string groups;
    };
    // Once a burn command is on the line, its read commands run again at the end in their own
    // order, even one typed before the burn. For example, "burn-efuse FIELD 1 dump summary" gains
    // [dump][summary], while "summary dump" gains nothing. execute-scripts does not count as a
    // burn, so the summary after it runs once.
    const Case cases[] = {
        {"--port P summary dump", "[--port P][summary][dump]"},
        {"--port P burn-efuse A 1 B 2 burn-bit BLOCK3 0 1 summary",
         "[--port P][burn-efuse A 1 B 2][burn-bit BLOCK3 0 1][summary][summary]"},
        {"summary burn-efuse FIELD 1", "[][summary][burn-efuse FIELD 1][summary]"},
        {"burn-efuse FIELD 1 dump summary", "[][burn-efuse FIELD 1][dump][summary][dump][summary]"},
        // An underscore word opens a group, but repetition tests the words as typed.
        {"burn_efuse FIELD 1 summary", "[][burn_efuse FIELD 1][summary]"},
        {"burn-efuse FIELD 1 get_custom_mac", "[][burn-efuse FIELD 1][get_custom_mac]"},
        {"-p P burn-bit BLOCK3 0 burn-efuse A 1", "[-p P][burn-bit BLOCK3 0][burn-efuse A 1]"},
        {"--chip sorvin", "[--chip sorvin]"},
        {"execute-scripts a.py summary", "[][execute-scripts a.py][summary]"},
    };
    for (const Case& c : cases) {
        const SplitLine split = _split_to_groups(split_words(c.line));
        // Group 0 holds the words before the first command, even when there are none, so the group
        // of command i stands at i + 1. Repetition gets both lists and depends on this offset.
        EXPECT_EQ(split.groups.size(), split.command_words.size() + 1) << c.line;
        EXPECT_EQ(joined(repeat_read_commands(split.command_words, split.groups)), c.groups)
            << c.line;
    }
}

TEST(ChainedLine, PrescansChipAndReplacesDeprecatedOptions) {
    // With -c quarn followed by --chip sorvin the result is sorvin. The joined form is not
    // recognised, and a --chip at the end has no value after it, so both of those give "auto".
    EXPECT_EQ(prescan_chip({"-c", "quarn", "--chip", "sorvin", "summary"}), "sorvin");
    EXPECT_EQ(prescan_chip({"-c", "quarn", "summary"}), "quarn");
    EXPECT_EQ(prescan_chip({"--chip=sorvin", "--help"}), "auto");
    EXPECT_EQ(prescan_chip({"summary", "--chip"}), "auto");

    // Only the option's name is rewritten. In the joined form the part after = stays as typed.
    EXPECT_EQ(replace_deprecated_options({"dump", "--file_name", "a.bin", "--file_name=b.bin"}),
              (Words{"dump", "--file-name", "a.bin", "--file-name=b.bin"}));
    EXPECT_TRUE(asks_for_help({"burn-efuse", "A", "-h"}));
    // The word has to match as a whole; a word that merely begins with -h is no request for help.
    EXPECT_FALSE(asks_for_help({"burn-efuse", "A", "-hx"}));
}

// Gives each spec the same three options: a flag, a checked integer with a default, and a choice
// without a default. The last one therefore appears in the results only when the line gives it.
CommandSpec sample_command(const std::string& name, std::vector<Positional> positionals) {
    CommandSpec spec{.name = name, .positionals = std::move(positionals)};
    spec.options.push_back(OptionSpec{.names = {"--force"}, .dest = "force", .is_flag = true});
    spec.options.push_back(OptionSpec{.names = {"-o", "--offset"},
                                      .dest = "offset",
                                      .default_value = "0",
                                      .check = check_integer});
    spec.options.push_back(
        OptionSpec{.names = {"--format"}, .dest = "format", .choices = {"summary", "json"}});
    return spec;
}

// The words a command group's parameters receive, with options standing among the values.
TEST(ChainedLine, GivesEachParameterItsWords) {
    const CommandSpec pairs =
        sample_command("burn-efuse", {Positional{.name = "pairs", .variadic = true}});
    const CommandSpec bits = sample_command(
        "burn-bit",
        {Positional{.name = "block"}, Positional{.name = "bit_number", .variadic = true}});
    const CommandSpec names = sample_command(
        "summary", {Positional{.name = "names", .variadic = true, .required = false}});
    struct Case {
        const CommandSpec* spec;
        std::string words;
        std::string expected;  // "param=w,w;...|option=value;..."
    };
    // Options are taken out wherever they stand, so "MAC --format json WR_DIS" leaves MAC and
    // WR_DIS for names. After -- every word is a value, which is how -1 and --force can reach
    // pairs. The integer check does not convert: 0x10 comes back as typed.
    const Case cases[] = {
        {&pairs, "FIELD_A 1 FIELD_B 2", "pairs=FIELD_A,1,FIELD_B,2;|force=false;offset=0;"},
        {&pairs, "FIELD 1 --force", "pairs=FIELD,1;|force=true;offset=0;"},
        {&pairs, "--force FIELD 1 -o 4", "pairs=FIELD,1;|force=true;offset=4;"},
        {&pairs, "-- FIELD -1", "pairs=FIELD,-1;|force=false;offset=0;"},
        {&pairs, "FIELD -- --force", "pairs=FIELD,--force;|force=false;offset=0;"},
        {&bits, "BLOCK3 0 1 2", "block=BLOCK3;bit_number=0,1,2;|force=false;offset=0;"},
        {&bits, "BLOCK3 --offset=0x10 7", "block=BLOCK3;bit_number=7;|force=false;offset=0x10;"},
        {&names, "", "|force=false;offset=0;"},
        {&names, "--format json", "|force=false;format=json;offset=0;"},
        {&names, "MAC --format json WR_DIS", "names=MAC,WR_DIS;|force=false;format=json;offset=0;"},
        // A repeated option keeps its last value.
        {&names, "--format json -o 1 --format summary --offset 2",
         "|force=false;format=summary;offset=2;"},
    };
    for (const Case& c : cases) {
        const ParsedCommand parsed = parse_command(*c.spec, split_words(c.words), nullptr);
        std::string text;
        for (const Positional& param : c.spec->positionals) {
            // A parameter that received no words has no entry, so at() would throw for names on
            // the empty line.
            if (parsed.positionals.count(param.name) != 0) {
                text += param.name + "=";
                const Words& given = parsed.positionals.at(param.name);
                for (std::size_t i = 0; i < given.size(); ++i) {
                    text += (i == 0 ? "" : ",") + given[i];
                }
                text += ";";
            }
        }
        text += "|";
        // The expected texts list options alphabetically by dest, whatever their order in the spec
        // or on the line.
        for (const auto& [dest, value] : parsed.options) {
            text += dest + "=" + value + ";";
        }
        EXPECT_EQ(text, c.expected) << c.spec->name << " " << c.words;
    }
}

// An option left out takes its environment variable, else its default; a paired flag is switched
// off by its negation.
TEST(ChainedLine, ReadsEnvironmentVariablesAndNegatedFlags) {
    CommandSpec spec{.name = "orvex"};
    spec.options.push_back(OptionSpec{.names = {"-b", "--baud"},
                                      .dest = "baud",
                                      .default_value = "115200",
                                      .envvar = "ORVEX_TEST_CHAIN_BAUD",
                                      .check = check_integer});
    spec.options.push_back(OptionSpec{.names = {"--postpone"},
                                      .dest = "postpone",
                                      .is_flag = true,
                                      .negation = "--no-postpone",
                                      .default_value = "true"});
    // Each call parses afresh and must see the environment as it is at that moment, since the
    // variable changes between calls.
    const auto options = [&spec](const Words& words) {
        std::string text;
        for (const auto& [dest, value] : parse_options(spec, words).options) {
            text += dest + "=" + value + ";";
        }
        return text;
    };
    // Cleared first, so that a value inherited from outside cannot stand in for the default
    // 115200.
    unsetenv("ORVEX_TEST_CHAIN_BAUD");
    EXPECT_EQ(options({}), "baud=115200;postpone=true;");
    EXPECT_EQ(options({"--no-postpone", "-b", "9600"}), "baud=9600;postpone=false;");
    setenv("ORVEX_TEST_CHAIN_BAUD", "0x100", 1);
    EXPECT_EQ(options({"--postpone"}), "baud=0x100;postpone=true;");
    // The command line wins over the environment: 300 is used although the variable still holds
    // 0x100.
    EXPECT_EQ(options({"--baud", "300"}), "baud=300;postpone=true;");
    setenv("ORVEX_TEST_CHAIN_BAUD", "fast", 1);
    // A value from the environment passes through the same check as a typed one, so "fast" is
    // refused even with no option on the line.
    EXPECT_THROW(options({}), UsageError);
    // The variable belongs to the whole process and would reach later tests if it stayed set.
    unsetenv("ORVEX_TEST_CHAIN_BAUD");
}

TEST(ChainedLine, ReportsMissingAndUnexpectedWords) {
    const CommandSpec bits = sample_command(
        "burn-bit",
        {Positional{.name = "block"}, Positional{.name = "bit_number", .variadic = true}});
    const CommandSpec mac = sample_command("burn-custom-mac", {Positional{.name = "mac"}});
    struct Case {
        const CommandSpec* spec;
        Words words;
        std::string message;
    };
    // With several parameters missing, the first one is named: burn-bit without words complains
    // about block, not bit_number. A parameter that is not variadic takes one word, so CC is left
    // over after AA:BB.
    const Case cases[] = {
        {&bits, {"BLOCK3"}, "Command `burn-bit` requires the `bit_number` argument."},
        {&bits, {}, "Command `burn-bit` requires the `block` argument."},
        {&mac,
         {"AA:BB", "CC"},
         "Got unexpected extra argument (CC) for command `burn-custom-mac`."},
        {&mac, {"AA", "--nope"}, "--nope"},
        {&mac, {"AA", "--offset", "ten"}, "'ten' is not a valid integer."},
        {&mac, {"AA", "--format", "xml"}, "'xml' is not one of 'summary', 'json'."},
    };
    for (const Case& c : cases) {
        try {
            parse_command(*c.spec, c.words, nullptr);
            // This records the failure without leaving the loop, so the remaining rows still run.
            ADD_FAILURE() << "no usage error for " << c.message;
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(ChainedLine, RunsConversionsAndOptionCallbacksWhileParsing) {
    bool callback_ran = false;
    CommandSpec spec = sample_command(
        "burn-bit", {Positional{.name = "bit_number",
                                .variadic = true,
                                .convert = [](const Words& words, ParsedCommand& parsed) {
                                    for (const std::string& word : words) {
                                        parsed.values.bit_numbers.push_back(
                                            static_cast<long long>(word.size()));
                                    }
                                }}});
    spec.options.push_back(OptionSpec{
        .names = {"--x"}, .dest = "x", .is_flag = true, .callback = [&](ParsedCommand& parsed) {
            callback_ran = !parsed.flag("x");
        }});
    const ParsedCommand parsed = parse_command(spec, {"1", "2", "3"}, nullptr);
    EXPECT_EQ(parsed.values.bit_numbers, (std::vector<long long>{1, 1, 1}));
    EXPECT_TRUE(callback_ran) << "a callback runs also when its option is not given";
}

// The time values of --answer-deadline: whole or decimal seconds above 0, at most a day.
TEST(OptionValues, SecondsTakeUpToThreeDecimalsAndAtMostADay) {
    const std::vector<std::pair<std::string, std::optional<long long>>> cases = {
        {"10", 10'000},
        {"2.5", 2'500},
        {"0.001", 1},
        {"1.25", 1'250},
        {"86400", 86'400'000},
        {"00010.100", 10'100},
        {"0", {}},
        {"0.000", {}},
        {"86400.001", {}},
        {"99999", {}},
        {"100000", {}},
        {"1.2345", {}},
        {"1.", {}},
        {".5", {}},
        {"", {}},
        {"-1", {}},
        {"+1", {}},
        {"1e3", {}},
        {"1.5.", {}},
        {" 1", {}},
        {"1 ", {}},
        {"1..5", {}},
    };
    for (const auto& [text, ms] : cases) {
        SCOPED_TRACE(text);
        const auto value = seconds_of(text);
        EXPECT_EQ(value ? std::optional<long long>(value->count()) : std::nullopt, ms);
        EXPECT_EQ(check_seconds(text).empty(), ms.has_value());
    }
}

}  // namespace
}  // namespace orvex::cli
