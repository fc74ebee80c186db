/*
 * Checks how a virtual controller treats the file that stores its eFuse image: creating it,
 * refusing unsuitable ones, saving, cleaning up and locking. Opening does most of the work, so
 * many tests only build a controller and then compare the error text, the file's bytes or the
 * names left in the folder. A refused file must keep its content. The lock file exists while a
 * controller holds the eFuse file and goes when the last one is destroyed, so the tests reset
 * controllers before checking the final folder listing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "chips/chip_list.h"
#include "core/fatal_error.h"
#include "efuse/emulator/virtual_controllers.h"
#include "emulator_fixture.h"

namespace orvex::test {
namespace {

// Holds no controller, because the tests prepare files and permissions before one is opened.
class VirtualFile : public ::testing::Test {
  protected:
    FixtureDefinitions defs;
    ScratchDir dir;
};

// Serves as both the user and the group number.
constexpr uid_t kNobody = 65534;

// Call this only while a FixtureDefinitions object is alive, since that sets the variable; getenv
// returns null for an unset name, and a std::string cannot be built from null.
std::string defs_folder() {
    return std::getenv("ORVEX_EFUSE_DEFS");
}

// Directory order is unspecified, so the names are sorted to compare with fixed lists. Names
// starting with a dot are included, which the lock and temporary file checks rely on.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Replaces any earlier content. The stream is a temporary, so the file is closed by the end of the
// statement and a controller can open it on the next line.
void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

TEST_F(VirtualFile, NewFileHoldsTheZeroImageAsSoonAsTheControllerExists) {
    struct Case {
        const char* chip;
        std::size_t size;
    };
    for (const Case c :
         {Case{"lumet", 288}, Case{"sorvin", 512}, Case{"rostik", 512}, Case{"dovrin", 512}}) {
        const fs::path file = dir / (std::string(c.chip) + ".bin");
        auto ctrl = make_virtual_controller(chip_description(c.chip), file);
        // No command has been issued yet, so building the controller alone must have written the
        // image.
        EXPECT_EQ(read_file(file), std::vector<std::uint8_t>(c.size, 0)) << c.chip;
        EXPECT_EQ(ctrl->mem().size(), c.size) << c.chip;
    }
}

TEST_F(VirtualFile, EmptyFileIsABlankChip) {
    const fs::path file = dir / "empty.bin";
    // Writes a file of zero length. Unlike other wrong sizes, which are refused, this one is
    // filled up to the full 512-byte image.
    write_bytes(file, {});
    const auto ctrl = make_virtual_controller(chip_description("sorvin"), file);
    EXPECT_EQ(read_file(file), std::vector<std::uint8_t>(512, 0));
}

TEST_F(VirtualFile, FileOfAnotherSizeIsRefusedAndLeftAsItIs) {
    struct Case {
        const char* chip;
        std::size_t file_size;
    };
    // A lumet image given to a 512-byte chip, a 512-byte image given to lumet, a cut file.
    for (const Case c : {Case{"sorvin", 288}, Case{"lumet", 512}, Case{"sorvin", 10}}) {
        // The same name serves each round; write_bytes truncates it, so the size is that of the
        // current case.
        const fs::path file = dir / "other.bin";
        const std::vector<std::uint8_t> bytes = pattern_bytes(c.file_size, 7);
        write_bytes(file, bytes);
        try {
            const auto ctrl = make_virtual_controller(chip_description(c.chip), file);
            ADD_FAILURE() << c.chip << " took a file of " << c.file_size << " bytes";
        } catch (const FatalError& e) {
            const std::string text = e.what();
            // The message must name the size the chip needs as well as the size found: 288 bytes
            // for lumet, 512 for sorvin.
            const std::string image = std::string(c.chip) == "lumet" ? "288" : "512";
            EXPECT_NE(text.find("holds " + std::to_string(c.file_size) + " bytes"),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find(std::string(c.chip) + " chip is " + image + " bytes"),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find("another chip family"), std::string::npos) << text;
        }
        // The refused file must be neither padded, cut nor blanked.
        EXPECT_EQ(read_file(file), bytes) << c.chip;
    }
}

TEST_F(VirtualFile, UnusablePathsFailBeforeAnythingIsBurned) {
    const fs::path regular = dir / "regular";
    // Used as a parent folder below, so that opening "regular/efuse.bin" fails because a path
    // component is a file.
    write_bytes(regular, {1, 2, 3});
    fs::create_directory(dir / "folder");
    struct Case {
        fs::path path;
        const char* reason;
    };
    // The two "Cannot" cases differ in the parent: one is a regular file, the other does not
    // exist. /dev/null does exist, but it is a device and not a regular file.
    for (const Case& c :
         {Case{dir / "folder", "is a directory"}, Case{regular / "efuse.bin", "Cannot"},
          Case{dir / "missing" / "efuse.bin", "Cannot"},
          Case{"/dev/null", "is not a regular file"}}) {
        try {
            const auto ctrl = make_virtual_controller(chip_description("sorvin"), c.path);
            ADD_FAILURE() << c.path << " was accepted";
        } catch (const FatalError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            // The path must appear in the message too, so that the user can see which file was
            // meant.
            EXPECT_NE(std::string(e.what()).find(c.path.string()), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(read_file(regular), (std::vector<std::uint8_t>{1, 2, 3}));
}

// Runs `check` as the unprivileged user "nobody" in a child process when the tests run as the
// superuser, whom permissions do not bind; else in this process. Returns what `check` returns.
std::string as_unprivileged_user(const std::function<std::string()>& check) {
    // An ordinary user is already bound by permissions, so no child is needed.
    if (::geteuid() != 0) return check();
    // Carries the text from the child, which writes to result[1], to the parent, which reads from
    // result[0].
    int result[2];
    if (::pipe(result) != 0) return "no pipe";
    const pid_t child = ::fork();
    // The child must not return into the test runner. It leaves through _exit, which runs no exit
    // handlers and does not flush stream buffers copied from the parent.
    if (child == 0) {
        ::close(result[0]);
        // The group is changed first, because after setuid the process no longer has the right to
        // change it.
        const std::string said =
            ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 ? check() : "cannot become nobody";
        const bool written =
            ::write(result[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(result[1]);
    // The parent has closed its own write end by now; with it open, the read loop would never see
    // the end of the data.
    std::string said;
    char buffer[256];
    // Collects the text in pieces of up to 256 bytes until the child closes its end. Reading comes
    // before waitpid, so a child blocked on a full pipe cannot leave both waiting.
    for (ssize_t n; (n = ::read(result[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
    ::close(result[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal or unable to write its whole text gets a prefix, so its answer
    // cannot pass for the result of `check`.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? said : "child failed: " + said;
}

// The file is another user's and read-only to the run, which may write its folder.
TEST_F(VirtualFile, FileWithoutWritePermissionIsRefused) {
    const fs::path file = dir / "locked.bin";
    write_bytes(file, std::vector<std::uint8_t>(512, 0));
    // As superuser the file belongs to root with mode 0644, so "nobody" can read but not write it.
    // The folder is handed to "nobody" to make it writable, and the definitions folder is opened
    // so the child can load them. The owner keeps write permission, which keeps this case apart
    // from the owner-mode rule in the next test.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(defs_folder().c_str(), 0755), 0);
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::others_read);
    } else {
        fs::permissions(file,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    // The outcome is returned as text, even for an exception, because it may have to cross from a
    // child process.
    const std::string refusal = as_unprivileged_user([&]() -> std::string {
        try {
            make_virtual_controller(chip_description("sorvin"), file);
            return "accepted";
        } catch (const FatalError& e) {
            return e.what();
        }
    });
    EXPECT_EQ(refusal,
              "Cannot open the virtual eFuse file '" + file.string() + "': Permission denied");
    EXPECT_EQ(read_file(file), std::vector<std::uint8_t>(512, 0));
}

// Also for the superuser, whom permissions do not bind: the owner's mode says the file stays.
TEST_F(VirtualFile, FileItsOwnerMayNotWriteIsRefusedForEveryUser) {
    const fs::path file = dir / "locked.bin";
    write_bytes(file, std::vector<std::uint8_t>(512, 0));
    // Only the owner lacks write permission while group and others have it, so the refusal must
    // come from the owner's mode.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_all | fs::perms::others_all);
    EXPECT_THROW(make_virtual_controller(chip_description("sorvin"), file), FatalError);
    EXPECT_EQ(read_file(file), std::vector<std::uint8_t>(512, 0));
}

TEST_F(VirtualFile, SaveReplacesTheFileWholeAndKeepsLinksAndPermissions) {
    const fs::path target = dir / "target.bin";
    const fs::path link = dir / "link.bin";
    write_bytes(target, std::vector<std::uint8_t>(512, 0));
    // A mode of 0600 makes it visible if a save replaces the file without carrying its permissions
    // over.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(target, link);

    const auto controller = make_virtual_controller(chip_description("sorvin"), link);
    EmulateEfuseControllerBase& ctrl = *controller;
    // Offset 0x1FC is 508, the last word of the 512-byte image. The file starts with this word,
    // highest byte first, which is why the saved bytes begin A1 B2 C3 D4.
    ctrl.write_reg(ctrl.REGS.DR_REG_EFUSE_BASE + 0x1FC, 0xA1B2C3D4);
    ctrl.write_reg(*ctrl.REGS.EFUSE_CMD_REG, *ctrl.REGS.EFUSE_READ_CMD);

    // Opening through a link must update the target and leave the link itself in place. The lock
    // is likewise named after the target, not the link.
    EXPECT_TRUE(fs::is_symlink(link));
    const auto saved = read_file(target);
    ASSERT_EQ(saved.size(), 512u);
    EXPECT_EQ(std::vector<std::uint8_t>(saved.begin(), saved.begin() + 4),
              (std::vector<std::uint8_t>{0xA1, 0xB2, 0xC3, 0xD4}));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // No temporary left; the lock of the file stays while the controller holds it.
    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{".target.bin.orvex-lock", "link.bin", "target.bin"}));
}

// A killed run can leave a save's or a folder check's temporary file behind: the next run on the
// file removes exactly those, and refuses to use such a name as an eFuse file.
TEST_F(VirtualFile, TemporariesOfAKilledRunGoAtTheNextStartAndNothingElse) {
    const fs::path file = dir / "efuse.bin";
    write_bytes(file, pattern_bytes(512, 5));
    // Both forms end in exactly six letters or digits; the first also contains the name of the
    // eFuse file it belongs to.
    const std::vector<std::string> stale = {".efuse.bin.orvex-save-a1B2c3", ".orvex-efuse-Zz09aB"};
    const std::vector<std::string> kept = {
        "efuse.bin",
        ".efuse.bin.backup",              // the old naming would have taken this one
        ".efuse.bin.orvex-save-a1B2c",    // five characters: not ours
        ".efuse.bin.orvex-save-a1B2c3d",  // seven
        ".efuse.bin.orvex-save-a1B2-3",   // not letters and digits
        ".other.bin.orvex-save-a1B2c3",   // another eFuse file's save
        ".orvex-efuse-Zz09a",
        "orvex-efuse-Zz09aB",
    };
    for (const auto& name : stale) write_bytes(dir / name, {1});
    // The eFuse file is skipped, because a one-byte version of it would be refused for its size.
    for (const auto& name : kept)
        if (name != "efuse.bin") write_bytes(dir / name, {2});
    // "folder" and "Link01" are six characters long, so these two names fit the pattern of a
    // leftover save and only their file type keeps them.
    fs::create_directory(dir / ".efuse.bin.orvex-save-folder");  // a folder is never removed
    fs::create_symlink("efuse.bin", dir / ".efuse.bin.orvex-save-Link01");

    auto ctrl = make_virtual_controller(chip_description("sorvin"), file);
    std::vector<std::string> expected = kept;
    expected.push_back(".efuse.bin.orvex-save-folder");
    expected.push_back(".efuse.bin.orvex-save-Link01");
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> while_held = expected;
    while_held.push_back(".efuse.bin.orvex-lock");
    std::sort(while_held.begin(), while_held.end());
    EXPECT_EQ(names_in(dir.path()), while_held);
    // Destroying the controller releases the lock and removes its file, leaving just the names
    // that were kept.
    ctrl.reset();
    EXPECT_EQ(names_in(dir.path()), expected);

    // The stale files and the lock are gone by now, so the refusal rests on the name alone.
    for (const auto& name : {stale[0], stale[1], std::string(".efuse.bin.orvex-lock")}) {
        try {
            make_virtual_controller(chip_description("sorvin"), dir / name);
            ADD_FAILURE() << name << " was accepted";
        } catch (const FatalError& e) {
            EXPECT_NE(std::string(e.what()).find("named like a temporary file"), std::string::npos)
                << e.what();
        }
    }
}

// Controllers of one process on one file never wait for each other: they share the lock the
// process holds, except that a writer is refused while the process holds the file for reading.
TEST_F(VirtualFile, ControllersOfOneProcessShareTheFileLock) {
    ::setenv("ORVEX_EFUSE_FILE_WAIT", "0.2", 1);
    const fs::path file = dir / "efuse.bin";
    const ChipDescription& chip = chip_description("sorvin");
    auto reader = make_virtual_controller(chip, file, false, EfuseFileAccess::read);
    auto second_reader = make_virtual_controller(chip, file, false, EfuseFileAccess::read);
    // Two readers may coexist, but a writer may not join them, even within one process.
    try {
        make_virtual_controller(chip, file, false, EfuseFileAccess::write);
        ADD_FAILURE() << "a writer was let in beside a reader of the same process";
    } catch (const FatalError& e) {
        EXPECT_NE(std::string(e.what()).find("is open for reading in this process"),
                  std::string::npos)
            << e.what();
    }
    // Both readers have to go before a writer is accepted.
    reader.reset();
    second_reader.reset();
    auto writer = make_virtual_controller(chip, file, false, EfuseFileAccess::write);
    // Each of these controllers is destroyed at the end of its statement while `writer` still
    // holds the file. A reader may join a writer, although the reverse was refused above.
    EXPECT_NO_THROW(make_virtual_controller(chip, file, false, EfuseFileAccess::write));
    EXPECT_NO_THROW(make_virtual_controller(chip, file, false, EfuseFileAccess::read));
    writer.reset();
    // With the last controller gone, the lock file must be gone too.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"efuse.bin"});
    ::unsetenv("ORVEX_EFUSE_FILE_WAIT");
}

TEST_F(VirtualFile, WithoutAFileEveryControllerStartsBlank) {
    {
        const auto controller = make_virtual_controller(chip_description("sorvin"));
        EmulateEfuseControllerBase& first = *controller;
        first.write_efuse(0, 0xFFFF);
        // The block number bits of the command are zero, so this programs BLOCK0 with the word
        // staged above.
        first.write_reg(*first.REGS.EFUSE_CMD_REG, *first.REGS.EFUSE_PGM_CMD);
        EXPECT_EQ(first.read_efuse(0), 0xFFFFu);
    }
    const auto controller = make_virtual_controller(chip_description("sorvin"));
    EmulateEfuseControllerBase& second = *controller;
    // The first controller is already destroyed, and its burned 0xFFFF must not reach a later one
    // through shared state.
    EXPECT_EQ(second.mem(), std::vector<std::uint8_t>(512, 0));
}

}  // namespace
}  // namespace orvex::test
