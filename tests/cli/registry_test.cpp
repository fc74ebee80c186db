#include "connect/registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chips/chip_list.h"
#include "cli/chain.h"
#include "cli/group.h"
#include "cli/help.h"
#include "cli/param_types.h"
#include "cli/shared_commands.h"
#include "cli/usage_error.h"
#include "connect/efuse_interface.h"
#include "core/fatal_error.h"
#include "core/log.h"
#include "link/chip_names.h"
#include "model/fake_chip.h"
#include "ops/base_commands.h"
#include "support/log_capture.h"
#include "support/memory_link.h"

namespace orvex {
namespace {

using testing::PortLink;

// Returns the message of the FatalError that action throws. If nothing is thrown, the fixed text
// at the end matches none of the expected messages, so the comparison fails visibly. Any other
// kind of exception passes through.
std::string fatal_text(const std::function<void()>& action) {
    try {
        action();
    } catch (const FatalError& error) {
        return error.what();
    }
    return "(no FatalError)";
}

// The chip list names each chip's key beside the function that builds its description, so that
// a run builds only its own chip: the two must agree, and find_chip must give each chip its row.
TEST(Registry, ChipListKeysAreTheKeysOfTheirDescriptions) {
    const std::vector<std::string_view> keys = chip_list_keys();
    const auto chips = chip_descriptions();
    // This has to stop the test, because the loop uses positions from keys to index chips.
    ASSERT_EQ(keys.size(), chips.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i], chips[i]->key);
        const DefChip* row = find_chip(std::string(keys[i]));
        ASSERT_NE(row, nullptr) << keys[i];
        EXPECT_EQ(row->key, keys[i]);
        EXPECT_EQ(row->display_name, chips[i]->name);
        EXPECT_EQ(find_chip(std::string(keys[i])), row);  // made once
    }
    // An unknown key gives a null pointer and no exception, so a caller has to test the result.
    EXPECT_EQ(find_chip("nochip"), nullptr);
}

TEST(Registry, ListsTheFourteenChipsInOrderWithTheirNames) {
    const std::vector<std::string> keys = {"lumet",  "rostik", "sorvin", "ulvar",  "vesko",
                                           "tamsk",  "wexa",   "ysolt",  "zerret", "bramik",
                                           "cadrel", "pellix", "quarn",  "dovrin"};
    EXPECT_EQ(chip_keys(), keys);
    for (const DefChip& chip : SUPPORTED_CHIPS()) {
        EXPECT_EQ(strip_chip_name(chip.display_name), chip.key);
        ASSERT_TRUE(chip.chip_class && chip.emulate_efuse_controller && chip.kova_efuses &&
                    chip.commands)
            << chip.key;
    }
    EXPECT_EQ(strip_chip_name("SOR-VIN"), "sorvin");
    EXPECT_EQ(chip_key_of_link(PortLink("SOR-VIN")), "sorvin");
    EXPECT_EQ(SUPPORTED_COMMANDS.size(), 20u);
    EXPECT_EQ(SUPPORTED_COMMANDS.front(), "summary");
    EXPECT_EQ(SUPPORTED_COMMANDS[1], "identify");
    EXPECT_EQ(SUPPORTED_COMMANDS[6], "export-config");
    EXPECT_EQ(SUPPORTED_COMMANDS[7], "verify-config");
    EXPECT_EQ(SUPPORTED_COMMANDS[8], "read-protect-efuse");
    EXPECT_EQ(SUPPORTED_COMMANDS.back(), "execute-scripts");
}

TEST(ConnectionSetup, GivesUnconnectedLinksAndClearErrors) {
    // Without a connection there is nothing to detect a chip from, so "auto" settles on LUMET. A
    // port given together with skip_connect is not opened either.
    EXPECT_EQ(get_kova({.chip = "auto", .skip_connect = true})->CHIP_NAME(), "LUMET");
    EXPECT_EQ(get_kova({.chip = "quarn", .skip_connect = true})->CHIP_NAME(), "QUARN");
    EXPECT_FALSE(get_kova({.port = "P", .chip = "quarn", .skip_connect = true})->has_port());

    // The port is missing here too, but the unknown chip name is what gets reported.
    EXPECT_EQ(fatal_text([] { get_kova({.chip = "esp"}); }), "get_kova: Unsupported chip (esp)");
    EXPECT_EQ(fatal_text([] { get_kova({.chip = "auto"}); }),
              "get_kova: Port is required when chip is 'auto' to detect the chip");
    // Connecting opens the port, with a chip named or to detect one.
    EXPECT_EQ(fatal_text([] { get_kova({.port = "P", .chip = "sorvin"}); }),
              "Could not open P, the port doesn't exist");
    EXPECT_EQ(fatal_text([] { get_kova({.port = "P"}); }),
              "Could not open P, the port doesn't exist");
}

TEST(CommandSet, ClosesOnlyAPortItOwns) {
    struct Case {
        bool external;
        bool is_virtual;
        bool closed;
    };
    // The rows are an owned link with a port, which is closed; a caller's link, which stays open;
    // and an owned virtual link, which has no port to close.
    for (const Case c :
         {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}}) {
        auto link = std::make_shared<PortLink>("SORVIN", c.is_virtual);
        {
            // The inner block ends the life of commands, and that is what triggers the closing.
            // The test keeps its own shared pointer, so the link can still be inspected
            // afterwards. No factory is needed, as get_efuses is not called.
            BaseCommands commands("SORVIN", nullptr);
            commands.kova = link;
            commands.external_kova = c.external;
        }
        EXPECT_EQ(link->closed(), c.closed) << c.external << c.is_virtual;
    }
}

TEST(CommandSet, InitCommandsLeavesACallersLinkOpenWhenReadingFails) {
    // The last argument puts the link into secure download mode, so the failure is meant to come
    // while eFuses are read, with the caller's link already in use.
    auto link = std::make_shared<PortLink>("SORVIN", false, true);
    EXPECT_THROW(init_commands({.port = "ignored", .chip = "quarn", .kova = link}), FatalError);
    EXPECT_FALSE(link->closed());
}

// A small eFuse set over an in-memory chip, with the names burn-block-data accepts.
std::shared_ptr<::orvex::testing::TestEfuses> small_set() {
    auto set = std::make_shared<::orvex::testing::TestEfuses>(
        std::make_shared<::orvex::testing::FakeLink>());
    // The limit of two block and file groups expected further down goes with the two names set
    // here.
    set->BURN_BLOCK_DATA_NAMES = {"BLOCK3", "BLOCK_USR_DATA"};
    // The empty alias must not be offered as a name: the list in a later error message goes
    // straight from 'USER_WORD' to 'CUSTOMER_WORD'.
    set->find_field("USER_WORD")->alt_names = {"", "CUSTOMER_WORD"};
    return set;
}

TEST(CommandSet, GetEfusesChecksItsLinkAndRegistersTheSharedCommands) {
    auto fake = small_set();
    BaseCommands commands("SORVIN", [fake](KovaPtr, const RunOptions& options) {
        EXPECT_TRUE(options.skip_connect);
        return fake;
    });
    EXPECT_EQ(fatal_text([&] { commands.get_efuses(); }), "get_efuses: kova is not set");
    commands.kova = std::make_shared<PortLink>("QUARN");
    EXPECT_EQ(fatal_text([&] { commands.get_efuses(); }),
              "get_efuses: Mismatch chip name (SORVIN != QUARN)");
    cli::Group group;
    EXPECT_EQ(fatal_text([&] { cli::add_cli_commands(group, commands); }),
              "To initialize the CLI commands, you need to call get_efuses() first.");

    commands.kova = std::make_shared<PortLink>("SORVIN", true);
    commands.get_efuses(true);
    cli::add_cli_commands(group, commands);

    const cli::CommandSpec* burn_efuse = group.find_command("burn_efuse");
    ASSERT_NE(burn_efuse, nullptr);
    // The names, then on a paragraph of its own what a value looks like.
    EXPECT_TRUE(burn_efuse->help.starts_with(
        "Burn the eFuse with the specified name.\n\nAllowed options for EFUSE_NAME: [WR_DIS, "
        "RD_DIS, DIS_DOWNLOAD_MODE, SPI_BOOT_CRYPT_CNT, SECURE_BOOT_EN, "
        "ENABLE_SECURITY_DOWNLOAD, KEY_PURPOSE_0, FLASH_TWEAK, SIGNED_TRIM, "
        "BLK_VERSION_MAJOR, NOT_WRITE_PROTECTABLE, WIDE_VALUE, BLOCK_KEY0, USER_DATA, "
        "USER_WORD].\n\nVALUE by the field's type"))
        << burn_efuse->help;
    EXPECT_EQ(burn_efuse->shown_short_help(), "Burn the eFuse with the specified name.");
    const cli::CommandSpec* block_data = group.find_command("burn-block-data");
    ASSERT_NE(block_data, nullptr);
    EXPECT_EQ(cli::positional_metavar(block_data->positionals[0]),
              "[<BLOCK> <DATAFILE>] ... (max 2 groups)");

    commands.use_batch_mode();
    EXPECT_EQ(fake->batch_mode_cnt(), 1);
    EXPECT_TRUE(commands.burn_all(true)) << "nothing staged: nothing to defer";
    EXPECT_EQ(fake->batch_mode_cnt(), 0);
}

// The conversions of burn-efuse and burn-block-data while the line is parsed.
TEST(CommandSet, SharedParameterTypesCheckTheirWords) {
    auto fake = small_set();
    BaseCommands commands("SORVIN", [fake](KovaPtr, const RunOptions&) { return fake; });
    commands.kova = std::make_shared<PortLink>("SORVIN", true);
    commands.get_efuses(true);
    cli::Group group;
    cli::add_cli_commands(group, commands);
    cli::EfuseContext ctx;
    ctx.commands = &commands;

    struct Case {
        std::string command;
        std::vector<std::string> words;
        std::string message;  // empty: accepted
    };
    const Case cases[] = {
        {"burn-efuse", {"SECURE_BOOT_EN"}, ""},
        {"burn-efuse",
         {"CUSTOMER_WORD", "0x00000001", "WR_DIS", "2", "CUSTOMER_WORD", "0x00000003"},
         ""},
        {"burn-efuse",
         {"USER_WORD", "1", "WR_DIS"},
         "The list does not have a valid pair (name value) ('USER_WORD', '1', 'WR_DIS')"},
        {"burn-efuse",
         {"NOPE", "1"},
         "Invalid eFuse name 'NOPE'. Available eFuse names: ['WR_DIS', 'RD_DIS', "},
        {"burn-efuse", {"NOPE", "1"}, "'USER_WORD', 'CUSTOMER_WORD']"},
        {"burn-block-data",
         {"BLOCK3", "a.bin", "BLOCK4"},
         "Expected multiple of 2 values, got 3 (values: ('BLOCK3', 'a.bin', 'BLOCK4'))"},
        {"burn-block-data",
         {"BLOCK3", "a", "BLOCK3", "b", "BLOCK3", "c"},
         "Expected at most 2 groups (2 values each), got 6 (values: ('BLOCK3', 'a', 'BLOCK3', "
         "'b', 'BLOCK3', 'c'))"},
        {"burn-block-data", {"BLOCK9", ORVEX_SOURCE_DIR "/README.md"}, "'BLOCK9' is not one of"},
        {"burn-bit", {"BLOCK3", "0", "x"}, "'x' is not a valid integer."},
    };
    for (const Case& c : cases) {
        const cli::CommandSpec* spec = group.find_command(c.command);
        ASSERT_NE(spec, nullptr);
        try {
            cli::ParsedCommand parsed = cli::parse_command(*spec, c.words, &ctx);
            EXPECT_TRUE(c.message.empty()) << c.command << " accepted its words";
        } catch (const UsageError& error) {
            EXPECT_NE(c.message, "") << error.what();
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    const cli::ParsedCommand pairs = cli::parse_command(
        *group.find_command("burn-efuse"),
        {"CUSTOMER_WORD", "0x00000001", "WR_DIS", "2", "CUSTOMER_WORD", "0x00000003"}, &ctx);
    // Values come out of the fields' value checkers: the word as bytes, lowest byte first.
    const EfuseNameValuePairs& converted = pairs.values.name_value_pairs;
    ASSERT_EQ(converted.size(), 2u);
    EXPECT_EQ(converted[0].first, "CUSTOMER_WORD");
    EXPECT_EQ(converted[0].second, EfuseValue(Bytes{3, 0, 0, 0}));
    EXPECT_EQ(converted[1].first, "WR_DIS");
    EXPECT_EQ(converted[1].second, EfuseValue(BigInt(2)));
    // A value its field refuses stops the line while it is parsed.
    EXPECT_THROW(cli::parse_command(*group.find_command("burn-efuse"), {"USER_WORD", "0x1g"}, &ctx),
                 FatalError);

    // The last command of the line that offers --force-write-always decides its value.
    cli::parse_command(*group.find_command("burn-bit"), {"BLOCK3", "0", "--force-write-always"},
                       &ctx);
    EXPECT_EQ(fake->force_write_always, true);
    cli::parse_command(*group.find_command("burn-bit"), {"BLOCK3", "0"}, &ctx);
    EXPECT_EQ(fake->force_write_always, false);
}

TEST(CommandSet, SensitiveInfoStaysOnOnceEnabledAndSaysWhenHidden) {
    cli::EfuseContext ctx;
    testing::LogCapture log;
    EXPECT_FALSE(ctx.show_sensitive_info());
    ctx.show_sensitive_info_entry = true;
    EXPECT_TRUE(ctx.show_sensitive_info());
    EXPECT_EQ(log.text(), "Sensitive data will be hidden (see --show-sensitive-info)\n");
}

}  // namespace
}  // namespace orvex
