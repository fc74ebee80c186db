// The fault matrix: a burn run that is declined, interrupted or killed, or that meets a file system
// or an input it cannot use. Every row ends with a clear message, its exit code, and the eFuse file
// as the row says: the old image, the new one, or (where the run made none) no file; never
// anything else, and never a temporary file beside it once a run has ended.
//
//   fault                                    exit  eFuse file afterwards
//   "BURN" not typed, or end of input        1     old
//   Ctrl-C at the prompt                     1     old
//   Ctrl-C during a save of the burn         0     new: the burn finishes, is read back
//   Ctrl-C after "BURN", before the burn     2     old
//   Ctrl-C after "BURN", during the burn     0     new: the burn is completed
//   Ctrl-C after "BURN", after the burn      3     new: the rest of the run is not done
//   SIGKILL during a save of the burn        137   old or new; the next run removes
//                                                  the temporary file left
//   file or folder not writable              2     old
//   file deleted at the prompt               0     new, written anew
//   folder removed                           3     none: cannot be read back
//   file replaced by a folder                3     the folder: cannot be read back
//   disk full (file-size limit)              2     old, read back unchanged;
//                                                  none for a new file
//   definition file missing or not a file    2     none: nothing is created
//   argument file endless or too large       2     none
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/virtual_chip_runs.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using testing::Chip;
using testing::has_line;
using testing::names_in;
using testing::ProgramRun;
using testing::RunningProgram;
using testing::RunSetup;
using testing::ScratchDir;

const std::vector<std::string> kBurn = {"burn-efuse", "DIS_ICACHE"};
const std::string kPrompt = "Type 'BURN' (all capitals) to continue.";
const std::string kInterrupted = "KeyboardInterrupt: Run cancelled by user.";
const std::string kInterruptedBurnCompleted =
    "The interrupt came during the burn; the burn was completed and read back.";

// The old and the new image of a burn on a chip: the file before, and after the same burn on a
// copy.
struct Images {
    std::string old_image;
    std::string new_image;
};

Images images_of(const Chip& chip, const std::vector<std::string>& command) {
    Chip copy(chip.key());
    testing::write_file(copy.file(), chip.file_bytes());
    copy.burned(command);
    return {chip.file_bytes(), copy.file_bytes()};
}

// True when strace can run the program here (it needs ptrace).
bool strace_works() {
    static const bool works = std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
    return works;
}

// strace running the program: the leak checker of a sanitizer build cannot work under ptrace and
// would end every traced run with its own error, so it is off for the traced program.
std::vector<std::string> strace(const std::string& log, const std::string& syscall) {
    return {"strace",
            "-f",
            "-qq",
            "-E",
            "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
            "-o",
            log,
            "-e",
            "trace=" + syscall};
}

// A RunSetup that delivers `signal` when the program enters its `when`-th call of `syscall`.
RunSetup signal_at(const std::string& syscall, int when, const std::string& signal) {
    std::vector<std::string> wrapper = strace("/dev/null", syscall);
    wrapper.insert(wrapper.end(), {"-e", "inject=" + syscall + ":signal=" + signal +
                                             ":when=" + std::to_string(when)});
    return RunSetup{.wrapper = wrapper};
}

// How often the burn calls `syscall` on a chip that holds `image`.
int calls_in_a_burn(const Chip& chip, const std::string& image, const std::string& syscall) {
    Chip copy(chip.key());
    testing::write_file(copy.file(), image);
    const fs::path log = copy.dir() / "strace.log";
    std::vector<std::string> args = testing::virtual_chip(chip.key(), copy.file(), kBurn);
    args.insert(args.begin(), "--do-not-confirm");
    const RunSetup count{.wrapper = strace(log.string(), syscall)};
    const ProgramRun r = testing::run_program_with(copy.dir(), args, count);
    EXPECT_EQ(r.code, 0) << r.err;
    std::string text = testing::read_file(log);
    int n = 0;
    for (auto at = text.find(syscall + "("); at != std::string::npos;
         at = text.find(syscall + "(", at + 1))
        ++n;
    return n;
}

// The burn with --do-not-confirm on `chip` holding `image`, run as `setup` says.
ProgramRun burn_from(const Chip& chip, const std::string& image, const RunSetup& setup) {
    testing::write_file(chip.file(), image);
    std::vector<std::string> args = testing::virtual_chip(chip.key(), chip.file(), kBurn);
    args.insert(args.begin(), "--do-not-confirm");
    return testing::run_program_with(chip.dir(), args, setup);
}

TEST(FaultMatrix, InterruptAtThePromptLeavesTheFile) {
    Chip chip("sorvin");
    const std::string before = chip.file_bytes();
    RunningProgram program(chip.dir(), testing::virtual_chip("sorvin", chip.file(), kBurn));
    ASSERT_TRUE(program.wait_for_output(kPrompt));
    program.signal(SIGINT);
    const ProgramRun r = program.finish();
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_TRUE(has_line(r.err, kInterrupted)) << r.err;
    EXPECT_TRUE(has_line(r.err, "Nothing was burned: the burn was not confirmed.")) << r.err;
    EXPECT_FALSE(has_line(r.out, "Successful.")) << r.out;
    EXPECT_EQ(chip.file_bytes(), before);
    EXPECT_EQ(names_in(chip.dir().path()), std::vector<std::string>{"efuse.bin"});
}

// Ctrl-C while the file is being saved waits for the burn to end: the run reads the chip back,
// says that the burn was completed, exits 0, and the file holds the whole burn. strace delivers
// it at each step a save takes.
TEST(FaultMatrix, InterruptDuringASaveLetsTheBurnFinish) {
    if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
    Chip chip("sorvin");
    const Images images = images_of(chip, kBurn);
    for (const std::string syscall : {"rename", "fsync"}) {
        const int calls = calls_in_a_burn(chip, images.old_image, syscall);
        ASSERT_GT(calls, 0) << syscall;
        for (int when = 1; when <= calls; ++when) {
            SCOPED_TRACE(syscall + " " + std::to_string(when) + " of " + std::to_string(calls));
            const ProgramRun r = burn_from(chip, images.old_image, signal_at(syscall, when, "INT"));
            EXPECT_EQ(r.code, 0) << r.out << r.err;
            EXPECT_TRUE(has_line(r.err, kInterruptedBurnCompleted)) << r.err;
            EXPECT_FALSE(has_line(r.err, kInterrupted)) << r.err;
            EXPECT_EQ(chip.file_bytes(), images.new_image);
            EXPECT_EQ(names_in(chip.dir().path()), (std::vector<std::string>{"efuse.bin"}));
        }
    }
}

// SIGKILL cannot be put off: a save it cuts may leave its temporary file, but the eFuse file is
// the old image or the new one, and the next run removes the temporary file.
TEST(FaultMatrix, KillDuringASaveLeavesTheOldOrTheNewImage) {
    if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
    Chip chip("sorvin");
    const Images images = images_of(chip, kBurn);
    for (const std::string syscall : {"rename", "fsync", "write"}) {
        const int calls = calls_in_a_burn(chip, images.old_image, syscall);
        ASSERT_GT(calls, 0) << syscall;
        for (int when = 1; when <= calls; ++when) {
            SCOPED_TRACE(syscall + " " + std::to_string(when) + " of " + std::to_string(calls));
            const ProgramRun r =
                burn_from(chip, images.old_image, signal_at(syscall, when, "KILL"));
            EXPECT_EQ(r.code, 128 + SIGKILL) << r.out << r.err;
            const std::string after = chip.file_bytes();
            EXPECT_TRUE(after == images.old_image || after == images.new_image);
            // The next run starts from that image and leaves nothing else behind.
            const ProgramRun next = chip.run({"summary"});
            EXPECT_EQ(next.code, 0) << next.err;
            EXPECT_EQ(chip.file_bytes(), after);
            EXPECT_EQ(names_in(chip.dir().path()), (std::vector<std::string>{"efuse.bin"}));
        }
    }
}

// Ctrl-C at an arbitrary moment after the word: the run either ends before the burn (the old
// image, exit 2; exit 1 when the word was still unread at the prompt, as on a busy machine),
// during it (the new image, the burn completed: 0) or after it (the new image, the rest of the
// run not done: 3), and leaves no temporary file.
TEST(FaultMatrix, InterruptAtAnyMomentAfterTheWord) {
    Chip chip("sorvin");
    const Images images = images_of(chip, kBurn);
    std::mt19937 random(13);
    for (int i = 0; i < 12; ++i) {
        testing::write_file(chip.file(), images.old_image);
        RunningProgram program(chip.dir(), testing::virtual_chip("sorvin", chip.file(), kBurn));
        ASSERT_TRUE(program.wait_for_output(kPrompt));
        program.write_input("BURN\n");
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(random));
        program.signal(SIGINT);
        const ProgramRun r = program.finish();
        SCOPED_TRACE("run " + std::to_string(i) + ", exit " + std::to_string(r.code));
        EXPECT_TRUE(r.code >= 0 && r.code <= 3) << r.out << r.err;
        const bool nothing_burned = r.code == 1 || r.code == 2;
        EXPECT_EQ(chip.file_bytes(), nothing_burned ? images.old_image : images.new_image);
        EXPECT_EQ(names_in(chip.dir().path()), (std::vector<std::string>{"efuse.bin"}));
    }
}

// A file or folder the run may not write is refused before anything is burned. Permissions do
// not bind the superuser, so then the program runs as the unprivileged user "nobody".
TEST(FaultMatrix, UnwritableFileOrFolderIsRefusedBeforeTheBurn) {
    constexpr uid_t kNobody = 65534;
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        bool folder_writable;
        const char* message;
    };
    for (const Case c : {Case{"file", true, "Cannot open the virtual eFuse file"},
                         Case{"folder", false, "Cannot write the virtual eFuse file"}}) {
        SCOPED_TRACE(c.what);
        Chip chip("sorvin");
        const std::string before = chip.file_bytes();
        const fs::path folder = chip.dir().path();
        RunSetup setup;
        if (root) {
            // The file stays root's and read-only to others; the folder is nobody's when it
            // should be writable.
            setup.user = kNobody;
            fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
            fs::permissions(chip.file(), fs::perms::owner_read | fs::perms::owner_write |
                                             fs::perms::group_read | fs::perms::others_read);
            if (c.folder_writable) {
                ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
            }
        } else {
            fs::permissions(chip.file(), fs::perms::owner_read);
            if (!c.folder_writable)
                fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        }
        std::vector<std::string> args = testing::virtual_chip("sorvin", chip.file(), kBurn);
        const ProgramRun r = testing::run_program_with(chip.dir(), args, setup, "BURN\n");
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        EXPECT_NE(r.err.find(std::string(c.message) + " '" + chip.file().string() +
                             "': Permission denied"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(has_line(r.out, kPrompt)) << r.out;
        EXPECT_EQ(chip.file_bytes(), before);
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"efuse.bin"});
    }
}

// A file its owner may not write is refused for every user, the superuser too (tests run as
// root in CI): a burn and a read alike, before the prompt, the file left byte for byte.
TEST(FaultMatrix, FileItsOwnerMayNotWriteIsRefusedForEveryUser) {
    for (const fs::perms mode :
         {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
          fs::perms::owner_read | fs::perms::group_all | fs::perms::others_all}) {
        for (const std::vector<std::string>& command :
             {kBurn, std::vector<std::string>{"summary"}}) {
            SCOPED_TRACE(command.front());
            Chip chip("sorvin");
            chip.burned({"burn-efuse", "DIS_TWAI"});
            const std::string before = chip.file_bytes();
            fs::permissions(chip.file(), mode);
            const ProgramRun r = testing::run_program(
                chip.dir(), testing::virtual_chip("sorvin", chip.file(), command), "BURN\n");
            EXPECT_EQ(r.code, 2) << r.out << r.err;
            EXPECT_NE(r.err.find("A fatal error occurred: Cannot open the virtual eFuse file '" +
                                 chip.file().string() + "': Permission denied"),
                      std::string::npos)
                << r.err;
            EXPECT_FALSE(has_line(r.out, kPrompt)) << r.out;
            EXPECT_EQ(chip.file_bytes(), before);
            EXPECT_EQ(fs::status(chip.file()).permissions(), mode);
            EXPECT_EQ(names_in(chip.dir().path()), std::vector<std::string>{"efuse.bin"});
        }
    }
}

// The file or its folder changes while the program waits for the word.
TEST(FaultMatrix, FileThatVanishesWhileThePromptWaits) {
    struct Case {
        const char* what;
        void (*change)(const fs::path& file);
        int code;
        const char* message;  // in the error output; empty for none
    };
    // Without the file the chip cannot be read back after the failed burn: exit code 3 with the
    // account of what was sent.
    const Case cases[] = {
        {"file deleted", [](const fs::path& f) { fs::remove(f); }, 0, ""},
        {"folder removed", [](const fs::path& f) { fs::remove_all(f.parent_path()); }, 3,
         "': No such file or directory"},
        {"file replaced by a folder",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_directory(f);
         },
         3, "': Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir runner;  // the run's own folder, apart from the eFuse file's
        Chip chip("sorvin");
        const Images images = images_of(chip, kBurn);
        RunningProgram program(runner, testing::virtual_chip("sorvin", chip.file(), kBurn));
        ASSERT_TRUE(program.wait_for_output(kPrompt));
        c.change(chip.file());
        program.write_input("BURN\n");
        const ProgramRun r = program.finish();
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        if (c.code == 0) {
            EXPECT_TRUE(has_line(r.out, "Successful.")) << r.out;
            EXPECT_EQ(chip.file_bytes(), images.new_image);  // written anew, whole
        } else {
            EXPECT_NE(r.err.find("A fatal error occurred: Cannot write the virtual eFuse file '" +
                                 chip.file().string() + c.message),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find("What was sent to the chip, which could not be read back to "
                                 "verify it:\n  BLOCK0           burned but not verified\n"),
                      std::string::npos)
                << r.err;
        }
        if (fs::exists(chip.dir().path())) {
            EXPECT_EQ(names_in(chip.dir().path()), std::vector<std::string>{"efuse.bin"});
        }
    }
}

// A full disk, made by a file-size limit smaller than the image (none at all, as `ulimit -f 0`
// gives, or one inside it): the limit's signal is ignored, the save fails cleanly.
TEST(FaultMatrix, FullDiskIsAClearErrorAndKeepsTheFile) {
    for (const rlim_t limit : {rlim_t{0}, rlim_t{100}}) {
        SCOPED_TRACE(limit);
        RunSetup full;
        full.file_size_limit = limit;
        {
            Chip chip("sorvin");
            const std::string before = chip.file_bytes();
            const ProgramRun r = testing::run_program_with(
                chip.dir(), testing::virtual_chip("sorvin", chip.file(), kBurn), full, "BURN\n");
            EXPECT_EQ(r.code, 2) << r.out << r.err;
            EXPECT_NE(r.err.find("A fatal error occurred: Cannot write the virtual eFuse file '" +
                                 chip.file().string() + "': File too large"),
                      std::string::npos)
                << r.err;
            EXPECT_EQ(chip.file_bytes(), before);
            EXPECT_EQ(names_in(chip.dir().path()), std::vector<std::string>{"efuse.bin"});
        }
        {
            // A new file cannot be made either: no file, no temporary file.
            ScratchDir dir;
            const ProgramRun r = testing::run_program_with(
                dir, testing::virtual_chip("sorvin", dir / "new.bin", {"summary"}), full);
            EXPECT_EQ(r.code, 2) << r.out << r.err;
            EXPECT_NE(r.err.find("': File too large"), std::string::npos) << r.err;
            EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
        }
    }
}

// Definition files the run cannot use, and argument files without end: the run stops before it
// makes an eFuse file.
TEST(FaultMatrix, UnusableDefinitionAndArgumentFilesStopBeforeAnyFileIsMade) {
    ScratchDir defs;
    for (const auto& e :
         fs::directory_iterator(fs::path(ORVEX_BINARY).parent_path() / "../share/orvex/efuse_defs"))
        fs::copy(e.path(), defs / e.path().filename().string());
    for (const char* chip : {"sorvin", "tamsk", "ulvar"})
        fs::remove(defs / (chip + std::string(".yaml")));
    fs::create_directory(defs / "tamsk.yaml");
    ASSERT_EQ(::mkfifo((defs / "ulvar.yaml").c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> words;
        std::string message;
    };
    const std::string folder = defs.path().string();
    const std::vector<Case> cases = {
        {{"--chip", "sorvin"}, "eFuse definition file not found: " + folder + "/sorvin.yaml"},
        // A folder or a pipe in a file's place is no definition file (a pipe is never read).
        {{"--chip", "tamsk"}, "eFuse definition file not found: " + folder + "/tamsk.yaml"},
        {{"--chip", "ulvar"}, "eFuse definition file not found: " + folder + "/ulvar.yaml"},
        {{"@/dev/zero"}, "Cannot read argument file '/dev/zero': it is not a regular file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.front() + " " + c.words.back());
        ScratchDir dir;
        std::vector<std::string> args = c.words;
        for (const char* w :
             {"--virt", "--path-efuse-file", "efuse.bin", "burn-efuse", "DIS_ICACHE"})
            args.push_back(w);
        const ProgramRun r = testing::run_program_with(
            dir, args, RunSetup{.env = {{"ORVEX_EFUSE_DEFS", folder}}}, "BURN\n");
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace orvex
