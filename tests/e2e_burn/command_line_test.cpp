// The burn commands run through the built program on virtual chips kept in an eFuse file, as a
// user types them: what they print, what the next run shows, and that a refused or declined burn
// leaves the file exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/virtual_chip_runs.h"

namespace orvex {
namespace {

using testing::Chip;
using testing::count_of;
using testing::fatal;
using testing::has_line;
using testing::in_order;
using testing::ProgramRun;
using testing::ScratchDir;
using testing::shown;

// A block image with the given bits set: bit k is bit k % 8 of byte k / 8 in address order.
std::string with_bits(std::size_t length, const std::vector<int>& bits) {
    // Bit 10 of a 32-byte image lands in byte 1 as 0x04 (10 / 8 = 1, 1 << 2 = 4). The index is not
    // checked, so each bit must be below 8 * length.
    std::string bytes(length, '\0');
    for (int bit : bits) bytes[bit / 8] = static_cast<char>(bytes[bit / 8] | (1 << (bit % 8)));
    return bytes;
}

// The chip shapes: an eleven- and a ten-block Reed-Solomon chip, the half-key-block chip and the
// classic chip without coding. Each names a block that takes raw data and a field of the summary
// that shows part of it.
struct Shape {
    const char* chip;
    const char* block;       // as typed for burn-bit and burn-block-data
    const char* block_name;  // its name in the block table
    // A data file for burn-block-data without an offset must have exactly this size, or the
    // command refuses it before it asks for confirmation.
    int block_bytes;
    const char* field;  // a bytes field inside the block
    // Counted from the start of the block and a multiple of 8, because field_part turns it into a
    // byte offset by division.
    int field_first_bit;
    int field_bytes;
    // False for the one shape whose block takes further bits after its first burn; the
    // second-write test skips it.
    bool rs_coded;
    const char* block0_flag;  // a one-bit BLOCK0 field
    // Must be a name that a blank chip lets the user read-protect. For rostik it is the lower key
    // half, since the whole BLOCK_KEY0 is refused there as a block that must be readable.
    const char* read_protectable;
};

// In the rostik row the field is smaller than its block: USER_DATA covers bytes 6 to 11 of 12.
// Tests therefore count bits from field_first_bit and cut the expected image with field_part; code
// that assumed bit 0 would pass on the other rows and fail on this one.
const Shape kShapes[] = {
    {"sorvin", "BLOCK_USR_DATA", "BLOCK_USR_DATA", 32, "BLOCK_USR_DATA", 0, 32, true, "DIS_ICACHE",
     "BLOCK_SYS_DATA2"},
    {"dovrin", "BLOCK3", "BLOCK_USR_DATA", 32, "BLOCK_USR_DATA", 0, 32, true, "DIS_ICACHE",
     "BLOCK_SYS_DATA2"},
    {"rostik", "BLOCK1", "BLOCK1", 12, "USER_DATA", 48, 6, true, "DIS_DIRECT_BOOT",
     "BLOCK_KEY0_LOW_128"},
    {"lumet", "BLOCK3", "BLOCK3", 32, "BLOCK3", 0, 32, false, "DIS_CACHE", "BLOCK3"},
};

// The bytes of a shape's field out of a whole block image.
std::string field_part(const Shape& s, const std::string& block_image) {
    // For rostik, 48 / 8 = 6, so bytes 6 to 11 are returned; for a field that fills its block the
    // image comes back whole.
    return block_image.substr(static_cast<std::size_t>(s.field_first_bit / 8),
                              static_cast<std::size_t>(s.field_bytes));
}

// Each case gets a blank chip and goes through the real confirmation. The value is then read by a
// separate run of the program, so it has to come from the eFuse file and not from what the burning
// run held in memory.
TEST(BurnCommandLine, BurnedValuesShowInTheNextRun) {
    struct Case {
        const char* chip;
        std::vector<std::string> command;
        const char* field;
        std::string value;
    };
    // The texts are what the summary prints, so a flag reads "True" and a field with display texts
    // reads "2 s" for 2. The lumet MAC row looks at MAC_VERSION, a field its command never names,
    // to show that burning the address sets it as well.
    const std::vector<Case> cases = {
        {"sorvin", {"burn-efuse", "DIS_ICACHE"}, "DIS_ICACHE", "True"},
        {"dovrin", {"burn-efuse", "WDT_BOOT_TIMEOUT_SEL", "0x2"}, "WDT_BOOT_TIMEOUT_SEL", "2 s"},
        // An alternative name burns the field it names.
        {"sorvin", {"burn-efuse", "DIS_CAN", "1"}, "DIS_TWAI", "True"},
        // "0x" text is a number: its least significant byte is the lowest address.
        {"sorvin",
         {"burn-efuse", "OPTIONAL_UNIQUE_ID", "0x000102030405060708090a0b0c0d0e0f"},
         "OPTIONAL_UNIQUE_ID",
         "0f 0e 0d 0c 0b 0a 09 08 07 06 05 04 03 02 01 00"},
        {"rostik",
         {"burn-custom-mac", "AA:CD:EF:01:02:03"},
         "CUSTOM_MAC",
         "aa:cd:ef:01:02:03 (OK)"},
        {"lumet", {"burn-custom-mac", "AA:CD:EF:01:02:03"}, "MAC_VERSION", "1"},
        {"lumet", {"burn-efuse", "ABS_DONE_1"}, "ABS_DONE_1", "True"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chip) + " " + c.command.front() + " " + c.field);
        Chip chip(c.chip);
        // The input is the confirmation word with its newline; without it the program would abort
        // with exit code 1.
        const ProgramRun r = chip.run(c.command, "BURN\n");
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_TRUE(has_line(r.out, "Successful.")) << r.out;
        EXPECT_EQ(chip.value(c.field), c.value);
    }
}

// Two ways to write raw data are checked on each chip shape against an image built here. Each way
// has its own chip, because a Reed-Solomon block that already holds data refuses new bits.
TEST(BurnCommandLine, RawDataAndBitsShowInTheNextRun) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.chip);
        const auto len = static_cast<std::size_t>(s.block_bytes);
        {
            // The field's lowest and highest bits.
            Chip chip(s.chip);
            const int low = s.field_first_bit;
            // The last bit inside the field: 48 + 48 - 1 = 95 for rostik, the top of its 12-byte
            // block, and 0 + 256 - 1 = 255 for the 32-byte fields. Both bits go into one command
            // since a coded block takes one write.
            const int high = s.field_first_bit + 8 * s.field_bytes - 1;
            const ProgramRun r =
                chip.burn({"burn-bit", s.block, std::to_string(low), std::to_string(high)});
            ASSERT_EQ(r.code, 0) << r.out << r.err;
            EXPECT_EQ(chip.value(s.field), shown(field_part(s, with_bits(len, {low, high}))));
        }
        {
            // Two bytes at an offset inside the field; zeros before and after.
            Chip chip(s.chip);
            // The offset counts from the start of the block, not of the field. For rostik it is 48
            // / 8 + 1 = 7, so the field shows one zero byte, then ab cd, then three zeros; for the
            // others it is 1.
            const int offset = s.field_first_bit / 8 + 1;
            const std::string file = chip.data_file("two.bin", "\xab\xcd");
            const ProgramRun r =
                chip.burn({"burn-block-data", "--offset", std::to_string(offset), s.block, file});
            ASSERT_EQ(r.code, 0) << r.out << r.err;
            // The expected image covers the whole block, since the bytes around the two given ones
            // must stay zero; field_part then takes the piece the summary shows.
            std::string image(len, '\0');
            image[static_cast<std::size_t>(offset)] = '\xab';
            image[static_cast<std::size_t>(offset) + 1] = '\xcd';
            EXPECT_EQ(chip.value(s.field), shown(field_part(s, image)));
        }
    }
}

// The printed lines are compared character by character, including the padding after block names,
// so a change in the program's output format has to be made here too.
TEST(BurnCommandLine, BlockDataAndBitLinesShowWhatIsStaged) {
    Chip chip("sorvin");
    // The literal becomes a std::string up to its first zero byte, so test data written this way
    // must not contain \x00.
    const std::string eight = chip.data_file("e8.bin", "\x01\x02\x03\x04\x05\x06\x07\x08");
    ProgramRun r = chip.burn({"burn-block-data", "--offset", "4", "BLOCK3", eight});
    ASSERT_EQ(r.code, 0) << r.err;
    // Eight bytes at offset 4 fill bytes 4 to 11. The program prints the whole 32-byte block as
    // staged, with zeros around the data, and not just the bytes of the file.
    std::string staged(32, '\0');
    staged.replace(4, 8, "\x01\x02\x03\x04\x05\x06\x07\x08");
    EXPECT_TRUE(has_line(
        r.out, "[03] BLOCK_USR_DATA       size=32 bytes, offset=04 - > [" + shown(staged) + "]."))
        << r.out;
    EXPECT_TRUE(
        in_order(r.out, {"Check all blocks for burn...", "idx, BLOCK_NAME,          Conclusion",
                         "[03] BLOCK_USR_DATA       is empty, will burn the new value",
                         "BURN BLOCK3  - OK (write block == read block)",
                         "Reading updated eFuses...", "Successful."}))
        << r.out;

    // BLOCK_KEY1 is block 5 and still blank, so the earlier burn into BLOCK3 does not get in the
    // way. The two bits are the ends of a 256-bit block.
    r = chip.burn({"burn-bit", "BLOCK_KEY1", "0", "255"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The ruler is as wide as the 64 hex digits under it: 5 characters for "[255]", 56 dots and 3
    // for "[0]".
    EXPECT_TRUE(has_line(r.out, "bit_number:   [255]" + std::string(56, '.') + "[0]")) << r.out;
    // The number is printed with its highest bit first. Bit 255 makes the leading digit 8, bit 0
    // makes the last digit 1, and 62 zeros lie between them.
    EXPECT_TRUE(has_line(r.out, "BLOCK 5   : 0x8" + std::string(62, '0') + "1")) << r.out;

    // A block of six words has bits 0 to 191; the ruler keeps three digits.
    Chip lumet("lumet");
    r = lumet.burn({"burn-bit", "BLOCK0", "40"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The left end names the last bit of the block, 223, in line with the range [0..223] that an
    // invalid bit number in this block is answered with. The run of dots is 56 long here as well.
    EXPECT_TRUE(has_line(r.out, "bit_number:   [223]" + std::string(56, '.') + "[0]")) << r.out;
}

// Every integer the command line takes reads as a person means it: decimal digits are decimal
// whatever their leading zeros ("010" is bit ten, not eight), and only "0x", "0o" and "0b" choose
// another base.
TEST(BurnCommandLine, IntegersReadAsTyped) {
    struct Case {
        // Options that stand before the command; Chip::burn puts them in front of
        // --do-not-confirm.
        std::vector<std::string> global;
        std::vector<std::string> command;  // "@2" stands for a two-byte data file
        const char* field;                 // the field whose next summary value is checked
        std::string value;
        std::string line;  // a line the burn prints, or empty
    };
    // Bit 10 is 0x04 in byte 1. Reading "010" as octal would set bit 8 instead, 0x01 in the same
    // byte, so the two readings cannot be mixed up.
    const std::string ten = shown(with_bits(32, {10}));
    std::string at_ten(32, '\0');
    // With "--offset 010" read as ten the data fills bytes 10 and 11; an octal reading would put
    // it in bytes 8 and 9.
    at_ten[10] = '\xab';
    at_ten[11] = '\xcd';
    // The first five rows are spellings of ten: 0x0a, 0o12 (8 + 2) and 0b1010 (8 + 2) must agree
    // with plain decimal with one or two leading zeros. The last row uses "08", which has no octal
    // reading at all, so a parser that switches base on a leading zero would refuse it.
    const std::vector<Case> cases = {
        {{}, {"burn-bit", "BLOCK3", "010"}, "BLOCK_USR_DATA", ten, ""},
        {{}, {"burn-bit", "BLOCK3", "0010"}, "BLOCK_USR_DATA", ten, ""},
        {{}, {"burn-bit", "BLOCK3", "0x0a"}, "BLOCK_USR_DATA", ten, ""},
        {{}, {"burn-bit", "BLOCK3", "0o12"}, "BLOCK_USR_DATA", ten, ""},
        {{}, {"burn-bit", "BLOCK3", "0b1010"}, "BLOCK_USR_DATA", ten, ""},
        {{},
         {"burn-block-data", "--offset", "010", "BLOCK3", "@2"},
         "BLOCK_USR_DATA",
         shown(at_ten),
         "[03] BLOCK_USR_DATA       size=32 bytes, offset=10 - > [" + shown(at_ten) + "]."},
        {{}, {"burn-efuse", "WDT_BOOT_TIMEOUT_SEL", "02"}, "WDT_BOOT_TIMEOUT_SEL", "2 s", ""},
        {{}, {"burn-efuse", "WDT_BOOT_TIMEOUT_SEL", "0x2"}, "WDT_BOOT_TIMEOUT_SEL", "2 s", ""},
        // The baud rate matters only on a serial port, but is read by the same rules.
        {{"--baud", "0115200"},
         {"burn-bit", "BLOCK3", "08"},
         "BLOCK_USR_DATA",
         shown(with_bits(32, {8})),
         ""},
    };
    for (const auto& c : cases) {
        Chip chip("sorvin");
        std::vector<std::string> command = c.command;
        // The placeholder is replaced here because the file lives in the folder of the chip just
        // made, and its path is not known when the table is written.
        for (auto& word : command) {
            if (word == "@2") word = chip.data_file("two.bin", "\xab\xcd");
        }
        SCOPED_TRACE(command.front() + " " + command.back());
        const ProgramRun r = chip.burn(command, c.global);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        // An empty line text means that the row checks just the exit code and the value.
        if (!c.line.empty()) {
            EXPECT_TRUE(has_line(r.out, c.line)) << r.out;
        }
        EXPECT_EQ(chip.value(c.field), c.value);
    }

    // Anything else is refused before the chip is touched.
    const std::vector<std::vector<std::string>> refused = {
        {"burn-bit", "BLOCK3", "08x"},
        {"burn-bit", "BLOCK3", "0x"},
        {"burn-bit", "BLOCK3", "99999999999999999999"},
        {"burn-block-data", "--offset", "0o9", "BLOCK3", "@2"},
        {"--baud", "0x", "burn-bit", "BLOCK3", "1"},
        {"--baud", "0", "burn-bit", "BLOCK3", "1"},
        {"--baud", "-9600", "burn-bit", "BLOCK3", "1"},
    };
    // One chip serves the whole list: as no command may burn, the same snapshot of the file holds
    // after each of them.
    Chip chip("sorvin");
    const std::string before = chip.file_bytes();
    // The words fail for different reasons: a stray letter, a prefix without digits, a number too
    // large for 64 bits, the digit 9 in octal, and baud rates that are not positive. The --baud
    // rows still work through Chip::burn, because --do-not-confirm is put before them and both
    // stay in front of the command.
    for (std::vector<std::string> command : refused) {
        for (auto& word : command) {
            if (word == "@2") word = chip.data_file("two.bin", "\xab\xcd");
        }
        SCOPED_TRACE(command.front() + " " + command.back());
        const ProgramRun r = chip.burn(command);
        // Exit code 2 marks a refusal by the program; 1 is kept for a confirmation the user
        // declined.
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        EXPECT_NE(r.err.find("is not a valid"), std::string::npos) << r.err;
        EXPECT_EQ(chip.file_bytes(), before);
    }
}

// Typing anything but the word, or closing standard input, burns nothing: exit code 1, so that a
// script that cannot confirm never takes it for success.
TEST(BurnCommandLine, DeclinedConfirmationLeavesTheFile) {
    // The answers are the word in small letters, an input that is closed at once, and a wrong
    // first line followed by the right word. The last one shows that the program reads a single
    // answer and does not ask again.
    const char* const answers[] = {"burn\n", "", "yes\nBURN\n"};
    for (const Shape& s : kShapes) {
        Chip chip(s.chip);
        // The file fills the block exactly. A shorter one would be refused with exit code 2, and
        // the command would never reach the prompt this test is about.
        const std::string full =
            chip.data_file("full.bin", std::string(static_cast<std::size_t>(s.block_bytes), 'Z'));
        // Each command has to be valid on a blank chip, or it would stop before the prompt. The
        // last one joins two commands on a line, so that declining a batch is covered too.
        const std::vector<std::vector<std::string>> commands = {
            {"burn-efuse", s.block0_flag},
            {"burn-bit", s.block, "7"},
            {"burn-block-data", s.block, full},
            {"read-protect-efuse", s.read_protectable},
            {"write-protect-efuse", s.field},
            {"burn-custom-mac", "AA:CD:EF:01:02:03"},
            {"burn-bit", s.block, "7", "burn-efuse", s.block0_flag},
        };
        // Taken once per chip: 7 commands with 3 answers each give 21 runs, and the file must
        // equal this snapshot after all of them.
        const std::string before = chip.file_bytes();
        for (const auto& command : commands) {
            for (const char* answer : answers) {
                SCOPED_TRACE(std::string(s.chip) + " " + command.front() + " answer '" + answer +
                             "'");
                // Chip::run is used and not Chip::burn, since burn adds --do-not-confirm and no
                // question would be asked.
                const ProgramRun r = chip.run(command, answer);
                EXPECT_EQ(r.code, 1) << r.out << r.err;
                EXPECT_TRUE(
                    in_order(r.out, {"This is an irreversible operation!",
                                     "Type 'BURN' (all capitals) to continue.", "Aborting."}))
                    << r.out << r.err;
                EXPECT_FALSE(has_line(r.out, "Successful.")) << r.out;
                EXPECT_EQ(chip.file_bytes(), before);
            }
        }
    }
}

// Bits only go from 0 to 1: a new value must keep every burned bit, unless forced.
// WDT_BOOT_TIMEOUT_SEL shows its value through its texts: 1 is "1 s", 2 "2 s", 3 "4 s".
TEST(BurnCommandLine, BurnRules) {
    struct Case {
        const char* name;
        const char* chip;
        // Each entry is burned in a run of its own and must succeed, so the command under test
        // finds these bits in the file and not staged on its own line.
        std::vector<std::vector<std::string>> setup;
        std::vector<std::string> command;
        int code;
        // Matched against standard output followed by standard error, so a line of the error text
        // has to come last.
        std::vector<std::string> lines;  // expected in the output, in order
        const char* field;
        // Null where the row is about the messages; the field is then not read.
        const char* value_after;
    };
    // The limit is old OR new. With 1 burned, writing 2 gives 0b01 | 0b10 = 0b11, which is not 2,
    // so the burn is refused; forced, the field ends as 3 and shows "4 s". Writing 1 over 3 fails
    // likewise, as 3 stays. For the MAC, 03 | 04 = 07 in the last address byte, which leads the
    // printed number because the lowest address is its least significant byte. WR_DIS is an
    // exception: 1 and then 4 simply add up to 5.
    const std::vector<Case> cases = {
        {"bits that cannot be cleared",
         "sorvin",
         {{"burn-efuse", "WDT_BOOT_TIMEOUT_SEL", "1"}},
         {"burn-efuse", "WDT_BOOT_TIMEOUT_SEL", "2"},
         2,
         {fatal("\tNew value contains some bits that cannot be cleared (value will be 0b11)")},
         "WDT_BOOT_TIMEOUT_SEL",
         "1 s"},
        {"a command that offers forced writing names it",
         "rostik",
         {{"burn-custom-mac", "AA:CD:EF:01:02:03"}},
         {"burn-custom-mac", "AA:CD:EF:01:02:04"},
         2,
         {fatal("\tNew value contains some bits that cannot be cleared (value will be "
                "0x070201efcdaa)(use '--force-write-always' option to ignore it)")},
         "CUSTOM_MAC",
         "aa:cd:ef:01:02:03 (OK)"},
        {"forced writing burns old OR new",
         "sorvin",
         {{"burn-efuse", "WDT_BOOT_TIMEOUT_SEL", "1"}},
         {"burn-efuse", "WDT_BOOT_TIMEOUT_SEL", "2", "burn-bit", "BLOCK3", "0",
          "--force-write-always"},
         0,
         {"\tNew value contains some bits that cannot be cleared (value will be 0b11) Skipped "
          "because '--force-write-always' option.",
          "Successful."},
         "WDT_BOOT_TIMEOUT_SEL",
         "4 s"},
        {"the last command with the option decides for the whole line",
         "sorvin",
         {{"burn-efuse", "WDT_BOOT_TIMEOUT_SEL", "1"}},
         {"burn-efuse", "WDT_BOOT_TIMEOUT_SEL", "2", "burn-bit", "BLOCK3", "0",
          "--force-write-always", "burn-bit", "BLOCK4", "0"},
         2,
         {fatal("\tNew value contains some bits that cannot be cleared (value will be "
                "0b11)(use '--force-write-always' option to ignore it)")},
         "WDT_BOOT_TIMEOUT_SEL",
         "1 s"},
        {"protection bits are added to those already burned",
         "dovrin",
         {{"burn-efuse", "WR_DIS", "1"}},
         {"burn-efuse", "WR_DIS", "4"},
         0,
         {"Checking eFuses...", "Successful."},
         "WR_DIS",
         "5"},
        {"the value already burned asks nothing",
         "dovrin",
         {{"burn-efuse", "DIS_ICACHE"}},
         {"burn-efuse", "DIS_ICACHE", "1"},
         0,
         {"\tThe same value for DIS_ICACHE is already burned. Do not change the eFuse.",
          "Nothing to burn, see messages above.", "Checking eFuses...", "Successful."},
         "DIS_ICACHE",
         "True"},
        {"the same block data again",
         "lumet",
         {{"burn-bit", "BLOCK3", "100"}},
         {"burn-bit", "BLOCK3", "100"},
         0,
         {"[03] BLOCK3               is already written the same value, continue with "
          "EMPTY_BLOCK",
          "Nothing to burn, see messages above.", "Successful."},
         "BLOCK3",
         nullptr},
        {"bits that are all set already",
         "sorvin",
         {{"burn-bit", "BLOCK3", "0", "1"}},
         {"burn-bit", "BLOCK3", "1"},
         0,
         {"[03] BLOCK_USR_DATA       is not empty",
          "\tAll wr_data bits are set in the written block, continue with EMPTY_BLOCK.",
          "Nothing to burn, see messages above."},
         "BLOCK_USR_DATA",
         nullptr},
        {"a block without coding takes new bits",
         "lumet",
         {{"burn-bit", "BLOCK3", "100"}},
         {"burn-bit", "BLOCK3", "101"},
         0,
         {"[03] BLOCK3               is not empty", "\t(coding scheme = NONE)",
          "BURN BLOCK3  - OK (all write block bits are set)", "Successful."},
         "BLOCK3",
         nullptr},
        {"a value that is a part of the burned bits is refused before the burn",
         "sorvin",
         {{"burn-efuse", "WDT_BOOT_TIMEOUT_SEL", "3"}},
         {"burn-efuse", "WDT_BOOT_TIMEOUT_SEL", "1"},
         2,
         {"    - 'WDT_BOOT_TIMEOUT_SEL' (Timeout of the watchdog that guards the boot) 0b11 -> "
          "0b01",
          fatal("\tNew value contains some bits that cannot be cleared (value will be 0b11)")},
         "WDT_BOOT_TIMEOUT_SEL",
         "4 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Chip chip(c.chip);
        for (const auto& setup : c.setup) chip.burned(setup);
        // Taken after the setup burns, so it holds their bits and shows just what the command
        // under test changes.
        const std::string before = chip.file_bytes();
        // No --do-not-confirm: a cycle with nothing to burn must not ask.
        const ProgramRun r = chip.run(c.command, c.code == 0 ? "BURN\n" : "");
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        EXPECT_TRUE(in_order(r.out + r.err, c.lines)) << r.out << r.err;
        // Two outcomes share these checks: a refusal, and a success with nothing left to burn. In
        // both the user must not be asked and the file must not change.
        if (c.code != 0 || has_line(r.out, "Nothing to burn, see messages above.")) {
            EXPECT_FALSE(has_line(r.out, "Type 'BURN' (all capitals) to continue.")) << r.out;
            EXPECT_EQ(chip.file_bytes(), before);
        }
        if (c.value_after != nullptr) {
            EXPECT_EQ(chip.value(c.field), c.value_after);
        }
    }
}

// A block under Reed-Solomon coding is written once; its check words forbid adding bits later.
TEST(BurnCommandLine, CodedBlocksRefuseASecondWrite) {
    for (const Shape& s : kShapes) {
        // The shape without coding accepts further bits in a used block, which BurnRules covers.
        if (!s.rs_coded) continue;
        SCOPED_TRACE(s.chip);
        Chip chip(s.chip);
        const int first = s.field_first_bit;
        // One bit is enough to use up the block's single write.
        chip.burned({"burn-bit", s.block, std::to_string(first)});
        const std::string before = chip.file_bytes();
        // The message names the block as the block table does, not as typed: "BLOCK3" on dovrin is
        // reported as BLOCK_USR_DATA. The leading tab is part of the text, and the refusal and the
        // forced run both build on it.
        const std::string refusal = std::string("\tBurn into ") + s.block_name +
                                    " is forbidden (RS coding scheme does not allow this).";

        // The new bit is next to the burned one and still zero, so it would break no 0-to-1 rule;
        // the coding alone forbids it.
        ProgramRun r = chip.burn({"burn-bit", s.block, std::to_string(first + 1)});
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(in_order(r.out + r.err,
                             {"\t(coding scheme = RS)", "",
                              fatal(refusal + "(use '--force-write-always' option to ignore it)")}))
            << r.out << r.err;
        EXPECT_EQ(chip.file_bytes(), before);

        // The same rule has to hold for burn-block-data. The file is a full block image, so it
        // passes the size check and the command fails because of the coding.
        r = chip.burn(
            {"burn-block-data", s.block,
             chip.data_file("other.bin",
                            with_bits(static_cast<std::size_t>(s.block_bytes), {first + 2}))});
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(chip.file_bytes(), before);

        // With the option the same bit goes through: the refusal turns into a notice and the exit
        // code is 0.
        r = chip.burn({"burn-bit", s.block, std::to_string(first + 1), "--force-write-always"});
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_TRUE(has_line(r.out, refusal + " Skipped because '--force-write-always' option."))
            << r.out;
    }
}

// WR_DIS and the other protection fields of BLOCK0 go last, in a burn of their own, so that a
// field and the bit that protects it can be burned on one line.
TEST(BurnCommandLine, ProtectionOfBlock0BurnsLast) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.chip);
        // The flag and the bit that write-protects it both lie in BLOCK0. If the protection took
        // effect first, the flag could no longer be burned.
        const std::vector<std::string> line = {"burn-efuse", s.block0_flag, "write-protect-efuse",
                                               s.block0_flag};
        Chip chip(s.chip);
        ProgramRun r = chip.burn(line);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        // The two burns are confirmed in different ways. The first writes to a blank block and
        // reads back the same; the second adds bits to a block that now holds the flag, so the
        // check is that all written bits are set.
        EXPECT_TRUE(in_order(r.out, {"BURN BLOCK0  - OK (write block == read block)",
                                     "Burn postponed eFuses from BLOCK0.",
                                     "BURN BLOCK0  - OK (all write block bits are set)",
                                     "Reading updated eFuses...", "Successful."}))
            << r.out;
        EXPECT_EQ(chip.value(s.block0_flag), "True");
        // Protecting a field twice is no error: the command reports it and exits with 0.
        r = chip.burn({"write-protect-efuse", s.block0_flag});
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(
            has_line(r.out, std::string("Efuse ") + s.block0_flag + " is already write protected."))
            << r.out;

        Chip once(s.chip);
        // With --no-postpone the flag and its protection bit go out in a single BLOCK0 burn. The
        // flag must still end up set, which is why its value is read from a new chip and not from
        // the one above.
        r = once.burn(line, {"--no-postpone"});
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_EQ(count_of(r.out, "BURN BLOCK0 "), 1u) << r.out;
        EXPECT_FALSE(has_line(r.out, "Burn postponed eFuses from BLOCK0.")) << r.out;
        EXPECT_EQ(once.value(s.block0_flag), "True");
    }
}

// Once read-protected, a block reads as zeros: its data is gone from the eFuse file.
TEST(BurnCommandLine, ReadProtectionBlanksTheBlock) {
    struct Case {
        const char* chip;
        const char* block;  // for burn-block-data
        const char* protect;
        int block_bytes;
        std::size_t protected_bytes;  // from the lowest address
        // A burn that has to come before the data, or empty if the block can be read-protected as
        // it is. BLOCK5 and BLOCK_KEY1 name the same block in the last row, and its purpose
        // decides whether the protection is allowed.
        std::vector<std::string> setup = {};
    };
    const Case cases[] = {
        {"sorvin", "BLOCK10", "BLOCK_SYS_DATA2", 32, 32},
        {"dovrin", "BLOCK_SYS_DATA2", "BLOCK_SYS_DATA2", 32, 32},
        {"lumet", "BLOCK3", "BLOCK3", 32, 32},
        // Only the lower half of the key block is protected; the upper half stays readable.
        {"rostik", "BLOCK_KEY0", "BLOCK_KEY0_LOW_128", 32, 16},
        // A key block whose purpose (8, HMAC_UP) needs its key kept from software.
        {"sorvin", "BLOCK5", "BLOCK_KEY1", 32, 32, {"burn-efuse", "KEY_PURPOSE_1", "8"}},
    };
    // Two marks that are easy to find in the raw file: one for bytes that must vanish, one for
    // bytes that must stay. Four equal bytes in a row make a chance match elsewhere in the file
    // less likely than one byte would.
    const std::string hidden(4, '\x5a');
    const std::string kept(4, '\xa5');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chip);
        Chip chip(c.chip);
        if (!c.setup.empty()) chip.burned(c.setup);
        std::string data(static_cast<std::size_t>(c.block_bytes), '\xa5');
        // For rostik bytes 0 to 15 become 0x5a and bytes 16 to 31 keep 0xa5. In the other rows the
        // whole block is overwritten and no 0xa5 is left.
        std::fill_n(data.begin(), c.protected_bytes, '\x5a');
        chip.burned({"burn-block-data", c.block, chip.data_file("data.bin", data)});
        // Makes sure the mark is in the file before the protection; otherwise finding it gone
        // later would prove nothing.
        ASSERT_NE(chip.file_bytes().find(hidden), std::string::npos);

        const ProgramRun r = chip.burn({"read-protect-efuse", c.protect});
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_TRUE(in_order(r.out, {"Checking eFuses...", "Successful."})) << r.out;
        EXPECT_EQ(chip.file_bytes().find(hidden), std::string::npos);
        // The second mark must be there exactly when a part of the block is left unprotected: 16 <
        // 32 is true for rostik, 32 < 32 is false for the rest.
        EXPECT_EQ(chip.file_bytes().find(kept) != std::string::npos,
                  c.protected_bytes < data.size());

        // A second request finds the protection in place, says so and exits with 0.
        const ProgramRun again = chip.burn({"read-protect-efuse", c.protect});
        EXPECT_EQ(again.code, 0);
        EXPECT_TRUE(
            has_line(again.out, std::string("Efuse ") + c.protect + " is already read protected"))
            << again.out;
    }
}

// Forced writing cannot get past write protection: the block keeps what it had.
TEST(BurnCommandLine, WriteProtectionHoldsUnderForcedWriting) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.chip);
        Chip chip(s.chip);
        // A bit inside the field, so that the value read below is not blank and a loss of the old
        // data would show.
        const int bit = s.field_first_bit + 3;
        chip.burned({"burn-bit", s.block, std::to_string(bit)});
        // The command names the field, but the protection covers its whole block, as the expected
        // message with the block's name shows. On rostik, protecting USER_DATA closes BLOCK1.
        chip.burned({"write-protect-efuse", s.field});
        const std::string value = chip.value(s.field);
        const std::string before = chip.file_bytes();
        // The write protection is reported first even on the coded shapes, where a second write
        // would be refused anyway.
        const std::string protected_text =
            std::string("\t") + s.block_name + " is write-protected. Burn is not possible.";

        ProgramRun r = chip.burn({"burn-bit", s.block, std::to_string(bit + 1)});
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(has_line(
            r.err, fatal(protected_text + "(use '--force-write-always' option to ignore it)")))
            << r.out << r.err;
        EXPECT_EQ(chip.file_bytes(), before);

        // The option turns the first refusal into a notice, yet the run still ends with exit code
        // 2, because the protected block does not take the bit. A script can therefore tell that
        // the forced burn did not work.
        r = chip.burn({"burn-bit", s.block, std::to_string(bit + 1), "--force-write-always"});
        EXPECT_TRUE(
            has_line(r.out, protected_text + " Skipped because '--force-write-always' option."))
            << r.out;
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        EXPECT_EQ(chip.value(s.field), value);
    }
}

// Several burn commands on one line stage everything and burn once, after one confirmation.
TEST(BurnCommandLine, BatchLineBurnsOnceAtTheEnd) {
    const std::string batch_notice =
        "Batch mode is enabled, the burn will be done at the end of the command.";
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.chip);
        Chip chip(s.chip);
        const int bit = s.field_first_bit;
        // The option stands between the block and the bit number on purpose: it must be accepted
        // in the middle of a command's arguments. The write protection of the flag comes after its
        // burn on the same line.
        const std::vector<std::string> line = {"burn-efuse",
                                               s.block0_flag,
                                               "burn-bit",
                                               s.block,
                                               "--force-write-always",
                                               std::to_string(bit),
                                               "write-protect-efuse",
                                               s.block0_flag};
        // The word is given once, so a second question would read an empty input and abort the
        // run.
        const ProgramRun r = chip.run(line, "BURN\n");
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        // The notice appears once for each of the three commands, while the question, the check of
        // the blocks and the final message come once for the line.
        EXPECT_EQ(count_of(r.out, batch_notice), 3u) << r.out;
        EXPECT_EQ(count_of(r.out, "Type 'BURN' (all capitals) to continue."), 1u);
        EXPECT_EQ(count_of(r.out, "Check all blocks for burn..."), 1u);
        // A single field command ends with this check of its own fields; a batch line goes from
        // reading the eFuses straight to its final message.
        EXPECT_EQ(count_of(r.out, "Checking eFuses..."), 0u);
        EXPECT_EQ(count_of(r.out, "Successful."), 1u);
        EXPECT_TRUE(r.out.ends_with("Reading updated eFuses...\nSuccessful.\n")) << r.out;
        EXPECT_EQ(chip.value(s.block0_flag), "True");
        // The coded block must hold just the one bit from the middle command, which shows that
        // staging it beside BLOCK0 fields changes nothing in its data.
        EXPECT_EQ(chip.value(s.field),
                  shown(field_part(s, with_bits(static_cast<std::size_t>(s.block_bytes), {bit}))));
    }
}

// What burn-efuse, read-protect-efuse and write-protect-efuse tell the user before they burn.
TEST(BurnCommandLine, FieldCommandsListWhatTheyBurn) {
    // Kept as one constant because it is both a line of the expected output and the text counted
    // after each run; it must match the program's wording exactly.
    const std::string attention =
        "    ATTENTION! This BLOCK uses NOT the NONE coding scheme and after 'BURN', these efuses "
        "can not be burned in the feature:";
    const std::string pad(15, ' ');
    struct Case {
        const char* chip;
        std::vector<std::string> command;
        // The runs of spaces in the notices line up continuation text under the first line:
        // "ENABLE_SECURITY_DOWNLOAD -> 1: " is 24 + 7 = 31 characters, and the two names of 17
        // letters give 24.
        std::vector<std::string> lines;  // expected in this order
    };
    // In the first row the overview lists DIS_ICACHE first, by block, while the list of values
    // keeps the typed order and starts with SPI_PAD_CONFIG_CLK. Values are printed at the full
    // width of the field, so 5 in six bits is 0b000101. In the dovrin row the notice for
    // ENABLE_SECURITY_DOWNLOAD comes first although it was typed second. The quarn settings are
    // the pair that RefusalsLeaveTheFile expects to be refused; --force lets them through.
    const std::vector<Case> cases = {
        // Blocks in block order, fields in the order given; the rest of a coded block five names
        // a line, in set order.
        {"sorvin",
         {"burn-efuse", "SPI_PAD_CONFIG_CLK", "5", "DIS_ICACHE", "1"},
         {"The eFuses to burn:", "  from BLOCK0", "     - DIS_ICACHE", "  from BLOCK1",
          "     - SPI_PAD_CONFIG_CLK", attention,
          pad + "['MAC', 'SPI_PAD_CONFIG_Q', 'SPI_PAD_CONFIG_D', 'SPI_PAD_CONFIG_CS', "
                "'SPI_PAD_CONFIG_HD']",
          pad + "['SPI_PAD_CONFIG_WP', 'WAFER_VERSION_MINOR_LO', 'WAFER_VERSION_MAJOR', "
                "'PKG_VERSION', 'BLK_VERSION_MINOR']",
          pad + "['BLK_VERSION_MAJOR', 'FLASH_CAP', 'FLASH_TEMP', 'FLASH_VENDOR', "
                "'WAFER_VERSION_MINOR_HI']",
          "", "Burning eFuses (see 'ATTENTION!' above):",
          "    - 'SPI_PAD_CONFIG_CLK' (GPIO used as the SPI flash CLK signal (0 = default pad)) "
          "0b000000 -> 0b000101",
          "    - 'DIS_ICACHE' (Disable the instruction cache) 0b0 -> 0b1", "",
          "Check all blocks for burn...", "Checking eFuses...", "Successful."}},
        // BLOCK0 has no coding: no ATTENTION, a plain heading. The notices come before the burn.
        {"dovrin",
         {"burn-efuse", "DIS_DOWNLOAD_MODE", "1", "ENABLE_SECURITY_DOWNLOAD", "1"},
         {"The eFuses to burn:", "  from BLOCK0", "     - DIS_DOWNLOAD_MODE",
          "     - ENABLE_SECURITY_DOWNLOAD", "", "Burning eFuses:",
          "ENABLE_SECURITY_DOWNLOAD -> 1: eFuses will not be read back for confirmation because "
          "this mode disables any SRAM and register operations.",
          std::string(31, ' ') + "orvex will not work.",
          std::string(31, ' ') + "tarvic can read/write only flash.",
          "DIS_DOWNLOAD_MODE -> 1: eFuses will not be read back for confirmation because this "
          "mode disables any communication with the chip.",
          std::string(24, ' ') +
              "orvex/tarvic will not work because they will not be able to connect to the chip.",
          "", "Check all blocks for burn...", "Successful."}},
        // The virtual classic chip is revision 3.0.
        {"lumet",
         {"burn-efuse", "UART_DOWNLOAD_DIS"},
         {"UART_DOWNLOAD_DIS -> 1: eFuses will be read for confirmation, but after that "
          "connection to the chip will become impossible.",
          std::string(24, ' ') + "orvex/tarvic will not work.", "", "Check all blocks for burn...",
          "Successful."}},
        {"quarn",
         {"burn-efuse", "DIS_USB_JTAG", "1", "DIS_USB_SERIAL_JTAG", "1", "--force"},
         {"Ignore incompatible eFuse settings.", "", "Check all blocks for burn...",
          "Successful."}},
        // Every field behind the same protection bit is named.
        {"lumet",
         {"read-protect-efuse", "BLOCK3"},
         {"Permanently read-disabling eFuses BLK3_PART_RESERVE, MAC_VERSION, BLOCK3", "",
          "Check all blocks for burn...", "Checking eFuses...", "Successful."}},
        {"sorvin",
         {"read-protect-efuse", "BLOCK_SYS_DATA2"},
         {"Permanently read-disabling eFuse BLOCK_SYS_DATA2", "Successful."}},
        {"sorvin",
         {"write-protect-efuse", "DIS_ICACHE"},
         {"Permanently write-disabling eFuses DIS_ICACHE, DIS_TWAI", "Checking eFuses...",
          "Successful."}},
        // Without Secure Boot V1 or V2 on, BLOCK2 of the classic chip only gets a warning.
        {"lumet",
         {"read-protect-efuse", "BLOCK2"},
         {"If Secure Boot V2 is used, BLOCK2 must be readable, please stop this operation!",
          "Permanently read-disabling eFuse BLOCK2", "Successful."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chip) + " " + c.command[0] + " " + c.command[1]);
        Chip chip(c.chip);
        const ProgramRun r = chip.burn(c.command);
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_TRUE(in_order(r.out, c.lines)) << r.out;
        // The warning belongs to the one row that burns into a coded block, and must appear once
        // there and nowhere else. The chip name is a C string, so it is compared through
        // std::string; a plain == would compare pointers.
        EXPECT_EQ(count_of(r.out, attention),
                  c.chip == std::string("sorvin") && c.command[0] == "burn-efuse" ? 1u : 0u)
            << r.out;
    }
}

// The classic chip switched to 3/4 coding: the switch itself burns cleanly, its blocks then hold 24
// bytes, and new data may only go into 6-byte chunks that are empty or already hold the same.
TEST(BurnCommandLine, ThreeQuarterCodingOnTheClassicChip) {
    Chip chip("lumet");
    // The switch is a burn of its own, since the layout of the other blocks depends on it from the
    // next run on.
    ProgramRun r = chip.burn({"burn-efuse", "CODING_SCHEME", "1"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(r.out.ends_with("Checking eFuses...\nSuccessful.\n")) << r.out;
    EXPECT_EQ(chip.value("CODING_SCHEME"), "3/4 (blocks 1-3 hold 192 bits)");

    // Under this coding the block takes 24 bytes, which is four chunks of 6. The first burn fills
    // bytes 0 to 5 and leaves the other three chunks empty.
    std::string low(24, '\0');
    low.replace(0, 6, std::string(6, '\x01'));
    r = chip.burn({"burn-block-data", "BLOCK2", chip.data_file("low.bin", low)});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(has_line(
        r.out, "[02] BLOCK2               size=24 bytes, offset=00 - > [" + shown(low) + "]."))
        << r.out;

    // Chunk [3] (bytes 0-5) repeats what it holds, chunk [0] (bytes 18-23) is new.
    std::string both = low;
    // Chunks are numbered from the highest address down, so bytes 18 to 23 are chunk [0]. The
    // image keeps the old bytes as well, which the program must recognise as equal and leave out
    // of the burn.
    both.replace(18, 6, std::string(6, '\x02'));
    r = chip.burn({"burn-block-data", "BLOCK2", chip.data_file("both.bin", both)});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(in_order(r.out, {"\t(coding scheme = 3/4)",
                                 "\twritten chunk [3] and wr_chunk are not empty. wr_chunk == "
                                 "rd_chunk. Continue with empty chunk.",
                                 "Successful."}))
        << r.out;
    // Both chunks must read back as given: the repeated one is not written again and the new one
    // is added.
    EXPECT_EQ(chip.value("BLOCK2"), shown(both));

    const std::string before = chip.file_bytes();
    // Bit 191 is the top bit of byte 23 and so falls in chunk [0], at position 191 - 144 = 47 of
    // its 48 bits. That gives 0x800000000000 against the stored 0x020202020202, and a used chunk
    // cannot take different data.
    r = chip.burn({"burn-bit", "BLOCK2", "191"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(in_order(r.out + r.err,
                         {"\twritten chunk [0] and wr_chunk are not empty. wr_chunk != rd_chunk. "
                          "Can not burn.",
                          "\twritten  0x020202020202", "\tto write 0x800000000000",
                          fatal("\tBurn into BLOCK2 is forbidden (3/4 coding scheme does not "
                                "allow this).(use '--force-write-always' option to ignore it)")}))
        << r.out << r.err;
    EXPECT_EQ(chip.file_bytes(), before);
    // The first bit past the end: 24 * 8 = 192, so the range shrinks to [0..191] with the coding
    // in use.
    r = chip.burn({"burn-bit", "BLOCK2", "192"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(has_line(r.err, fatal("BLOCK2 has bit_number in [0..191]"))) << r.err;
}

// Every refusal the command line can reach: a clear message, exit code 2, and the eFuse file as
// it was (and no crash).
TEST(BurnCommandLine, RefusalsLeaveTheFile) {
    struct Case {
        const char* chip;
        // Burned one by one before the snapshot; they bring the chip into the state in which the
        // command has to be refused.
        std::vector<std::vector<std::string>> setup;
        std::vector<std::string> command;  // "@8" stands for a data file of 8 bytes, "@32" of 32
        // The entire line is compared, so a change in the wording or the punctuation of an error
        // has to be made here as well.
        std::string message;               // a whole line of the error output
    };
    const std::string usage = "Invalid value for '[<EFUSE_NAME> <VALUE>] ...': ";
    // Some numbers in the messages are derived. A name typed three times is listed twice, as the
    // first use is no repeat. An 8-byte file at offset 8 is reported as 16 bytes, because the
    // offset counts, and 16 does not fit into 12. The last valid bit is 8 * bytes - 1, such as 255
    // for 32 bytes. The MAC starting with AB is refused because its first byte has the lowest bit
    // set, which marks a multicast address; AA does not. Five block and file pairs exceed the four
    // that lumet allows.
    const std::vector<Case> cases = {
        // Names
        {"sorvin",
         {},
         {"read-protect-efuse", "BLOCK_SYS_DATA2", "BLOCK_SYS_DATA2", "BLOCK_SYS_DATA2"},
         fatal("Found repeated ['BLOCK_SYS_DATA2', 'BLOCK_SYS_DATA2'] in the name list.")},
        {"lumet",
         {},
         {"write-protect-efuse", "DIS_CACHE", "DIS_CACHE"},
         fatal("Found repeated ['DIS_CACHE'] in the name list.")},
        {"dovrin",
         {},
         {"burn-block-data", "BLOCK3", "@32", "BLOCK3", "@32"},
         fatal("Found repeated ['BLOCK3'] in the name list.")},
        // Block data
        {"sorvin",
         {},
         {"burn-block-data", "--offset", "4", "BLOCK3", "@8", "BLOCK4", "@8"},
         fatal("The 'offset' option is not applicable when a few blocks are passed. With "
               "'offset', should only one block be used.")},
        {"lumet",
         {},
         {"burn-block-data", "--offset", "32", "BLOCK3", "@8"},
         fatal("Invalid offset: the block3 only holds 32 bytes.")},
        {"sorvin",
         {},
         {"burn-block-data", "BLOCK3", "@8"},
         fatal("Data does not fit: the block3 size is 32 bytes, data file is 8 bytes, offset 0.")},
        {"rostik",
         {},
         {"burn-block-data", "--offset", "8", "BLOCK1", "@8"},
         fatal("Data does not fit: the block1 size is 12 bytes, data file is 16 bytes, offset 8.")},
        {"dovrin",
         {},
         {"burn-block-data", "BLOCK_KEY0", "@32", "BLOCK3", "@8"},
         fatal("Data does not fit: the block3 size is 32 bytes, data file is 8 bytes, offset 0.")},
        // Bits
        {"dovrin", {}, {"burn-bit", "BLOCK3", "256"}, fatal("BLOCK3 has bit_number in [0..255]")},
        {"sorvin",
         {},
         {"burn-bit", "MAC_SPI_8M_0", "0", "192"},
         fatal("MAC_SPI_8M_0 has bit_number in [0..191]")},
        {"rostik", {}, {"burn-bit", "BLOCK0", "64"}, fatal("BLOCK0 has bit_number in [0..63]")},
        {"lumet", {}, {"burn-bit", "BLOCK0", "-1"}, fatal("BLOCK0 has bit_number in [0..223]")},
        // Settings that do not go together
        {"quarn",
         {},
         {"burn-efuse", "DIS_USB_JTAG", "1", "DIS_USB_SERIAL_JTAG", "1"},
         fatal("Incompatible eFuse settings detected, abort. (use --force flag to skip it).")},
        // Read protection that the chip needs kept off
        {"sorvin",
         {},
         {"read-protect-efuse", "BLOCK_KEY0"},
         fatal("BLOCK_KEY0 must be readable, stop this operation!")},
        {"dovrin",
         {{"burn-efuse", "KEY_PURPOSE_2", "9"}},  // a secure boot digest
         {"read-protect-efuse", "BLOCK_KEY2"},
         fatal("BLOCK_KEY2 must be readable, stop this operation!")},
        {"rostik",
         {},
         {"read-protect-efuse", "BLOCK_KEY0"},
         fatal("BLOCK_KEY0 must be readable, stop this operation!")},
        {"rostik",
         {{"burn-efuse", "SECURE_BOOT_EN"}},
         {"read-protect-efuse", "BLOCK_KEY0_HI_128"},
         fatal("BLOCK_KEY0_HI_128 must be readable, stop this operation!")},
        {"lumet",
         {{"burn-efuse", "ABS_DONE_1"}},
         {"read-protect-efuse", "BLOCK2"},
         fatal("Secure Boot V2 is on (ABS_DONE_1 = True), BLOCK2 must be readable, stop this "
               "operation!")},
        {"sorvin",
         {},
         {"read-protect-efuse", "DIS_ICACHE"},
         fatal("This eFuse cannot be read-disabled")},
        {"sorvin",
         {{"write-protect-efuse", "RD_DIS"}},
         {"read-protect-efuse", "BLOCK_SYS_DATA2"},
         fatal("This eFuse cannot be read-disabled due to the RD_DIS field being already "
               "write-disabled")},
        {"sorvin",
         {{"read-protect-efuse", "BLOCK_SYS_DATA2"}},
         {"burn-efuse", "BLOCK_SYS_DATA2", std::string(64, '1')},
         fatal("\tBLOCK_SYS_DATA2 is read-protected.\tBurn in this case may damage an already "
               "written value.")},
        // Values
        {"sorvin",
         {},
         {"burn-efuse", "DIS_ICACHE", "0"},
         fatal("New value is not accepted for eFuse 'DIS_ICACHE' (will always burn 0->1), given "
               "value=0")},
        {"dovrin",
         {},
         {"burn-efuse", "DIS_ICACHE", "2"},
         fatal("New value is not accepted for eFuse 'DIS_ICACHE' (will always burn 0->1), given "
               "value=2")},
        {"sorvin",
         {},
         {"burn-efuse", "WDT_BOOT_TIMEOUT_SEL", "0"},
         fatal("New value should not be 0 for 'WDT_BOOT_TIMEOUT_SEL' (given value= 0)")},
        {"sorvin",
         {},
         {"burn-efuse", "WDT_BOOT_TIMEOUT_SEL"},
         fatal("New value required for eFuse 'WDT_BOOT_TIMEOUT_SEL' (given None)")},
        {"sorvin",
         {},
         {"burn-efuse", "WDT_BOOT_TIMEOUT_SEL", "4"},
         "New value '4' is not suitable for WDT_BOOT_TIMEOUT_SEL (uint:2)"},
        {"sorvin",
         {},
         {"burn-efuse", "OPTIONAL_UNIQUE_ID", "0x0102"},
         fatal("The length of eFuse 'OPTIONAL_UNIQUE_ID' (128 bits) (given len of the new "
               "value= 16 bits)")},
        // MAC addresses
        {"sorvin",
         {},
         {"burn-custom-mac", "AB:CD:EF:01:02:03"},
         fatal("Custom MAC must be a unicast MAC!")},
        {"lumet",
         {},
         {"burn-custom-mac", "AA:CD:EF:01:02"},
         fatal("MAC Address needs to be a 6-byte hexadecimal format separated by colons (:)!")},
        {"rostik",
         {},
         {"burn-custom-mac", "AA:CD:EF:01:02:3"},
         fatal("MAC Address needs to be a 6-byte hexadecimal number (12 hexadecimal "
               "characters)!")},
        // The command line's own usage errors
        {"sorvin",
         {},
         {"burn-efuse", "DIS_ICACHE", "1", "DIS_TWAI"},
         "Error: " + usage +
             "The list does not have a valid pair (name value) ('DIS_ICACHE', '1', 'DIS_TWAI')"},
        {"dovrin",
         {},
         {"burn-block-data", "BLOCK3", "a.bin", "BLOCK4"},
         "Error: Invalid value for '[<BLOCK> <DATAFILE>] ... (max 19 groups)': Expected multiple "
         "of 2 values, got 3 (values: ('BLOCK3', 'a.bin', 'BLOCK4'))"},
        {"lumet",
         {},
         {"burn-block-data", "BLOCK0", "a", "BLOCK1", "b", "BLOCK2", "c", "BLOCK3", "d", "BLOCK3",
          "e"},
         "Error: Invalid value for '[<BLOCK> <DATAFILE>] ... (max 4 groups)': Expected at most 4 "
         "groups (2 values each), got 10 (values: ('BLOCK0', 'a', 'BLOCK1', 'b', 'BLOCK2', 'c', "
         "'BLOCK3', 'd', 'BLOCK3', 'e'))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chip) + " " + c.message);
        Chip chip(c.chip);
        for (const auto& setup : c.setup) chip.burned(setup);
        std::vector<std::string> command = c.command;
        for (auto& word : command) {
            if (word == "@8") word = chip.data_file("@8", std::string(8, '\x11'));
            if (word == "@32") word = chip.data_file("@32", std::string(32, '\x22'));
        }
        const std::string before = chip.file_bytes();
        // The right word is supplied although no question may come. If a refusal were missing, the
        // burn would go through and the comparison of the file would catch it.
        const ProgramRun r = chip.run(command, "BURN\n");
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        // Both outputs are searched, so the check does not depend on which of them the program
        // writes the message to.
        EXPECT_TRUE(has_line(r.out + r.err, c.message)) << r.out << r.err;
        EXPECT_FALSE(has_line(r.out, "Type 'BURN' (all capitals) to continue.")) << r.out;
        EXPECT_EQ(chip.file_bytes(), before);
    }
}

// Input the program cannot use: an error that names what was wrong, exit code 2, nothing asked
// and nothing burned.
TEST(BurnCommandLine, BadInputIsAClearError) {
    struct Case {
        std::vector<std::string> command;  // "@dir" stands for a folder, "@8" for an 8-byte file
        // A part of the error text and not a whole line, so the wording around the bad word may
        // change.
        const char* named;                 // the error text names this
    };
    // In several rows a valid part comes with a bad one, such as a good MAC before bit 999 or a
    // real field before an unknown one; nothing of the line may be burned then. "0x123" has an odd
    // number of digits and so does not make whole bytes. A plain "burn-efuse" has no arguments at
    // all, and the error must name the missing one.
    const std::vector<Case> cases = {
        {{"burn-bit", "NOBLOCK", "1"}, "NOBLOCK"},
        {{"burn-bit", "BLOCK3", "x"}, "'x'"},
        {{"burn-bit", "BLOCK3"}, "bit_number"},
        {{"read-protect-efuse", "NOPE"}, "'NOPE'"},
        {{"write-protect-efuse", "BLOCK_USR_DATA", "NOPE"}, "'NOPE'"},
        {{"write-protect-efuse", "WR_DIS"}, "write-disabled"},
        {{"burn-efuse", "NOPE", "1"}, "'NOPE'"},
        {{"burn-efuse", "WDT_BOOT_TIMEOUT_SEL", "abc"}, "'abc'"},
        {{"burn-efuse", "WDT_BOOT_TIMEOUT_SEL", "1x"}, "'1x'"},
        {{"burn-efuse", "OPTIONAL_UNIQUE_ID", "zz"}, "'zz'"},
        {{"burn-efuse", "OPTIONAL_UNIQUE_ID", "0x123"}, "'0x123'"},
        {{"burn-efuse"}, "name_value_pairs"},
        {{"burn-block-data", "BLOCK3", "missing.bin"}, "missing.bin"},
        {{"burn-block-data", "BLOCK3", "@dir"}, "is a directory"},
        {{"burn-block-data", "NOBLOCK", "@8"}, "'NOBLOCK'"},
        {{"burn-block-data", "BLOCK3", "/dev/zero"}, "/dev/zero"},  // endless: must not hang
        {{"burn-block-data", "--offset", "abc", "BLOCK3", "@8"}, "'abc'"},
        {{"burn-block-data", "--offset", "-4", "BLOCK3", "@8"}, "-4"},
        {{"burn-custom-mac", "GG:CD:EF:01:02:03"}, "GG:CD:EF:01:02:03"},
        {{"burn-custom-mac", "AA:CD:EF:01:02:03", "burn-bit", "BLOCK3", "999"}, "[0..255]"},
    };
    // One chip is enough for the whole table, because a correct run leaves its file untouched.
    Chip chip("sorvin");
    // A real folder, so that opening it as a data file fails for being a directory and not for
    // being absent.
    std::filesystem::create_directory(std::filesystem::path(chip.folder()) / "adir");
    const std::string eight = chip.data_file("e8.bin", std::string(8, '\x11'));
    const std::string before = chip.file_bytes();
    for (const auto& c : cases) {
        std::vector<std::string> command = c.command;
        for (auto& word : command) {
            // A relative name, which is looked up in the chip's folder where the directory was
            // made.
            if (word == "@dir") word = "adir";
            if (word == "@8") word = eight;
        }
        // The row with a lone command has no second word, so the index is checked before it is
        // used.
        SCOPED_TRACE(command.front() + " " + (command.size() > 1 ? command[1] : ""));
        const ProgramRun r = chip.run(command, "BURN\n");
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        // Only standard error is searched here, so the message has to go there and not into the
        // normal output.
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_FALSE(has_line(r.out, "Type 'BURN' (all capitals) to continue.")) << r.out;
        // Compared after each row, so a burn that slips through is reported with the command that
        // caused it.
        EXPECT_EQ(chip.file_bytes(), before);
    }
}

}  // namespace
}  // namespace orvex
