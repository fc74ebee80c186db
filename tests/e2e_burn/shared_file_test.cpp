// Runs side by side on one virtual eFuse file: a run that may burn holds the file alone from
// reading it to its last save, runs that only read share it, a run that finds it held waits a
// bounded time, and no run loses the bits of another or removes what a live run is writing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/virtual_chip_runs.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::ProgramRun;
using testing::RunningProgram;
using testing::RunSetup;
using testing::ScratchDir;

const std::string kWaiting = "Waiting for another run of orvex that holds the virtual eFuse file";
const std::string kStillHeld = "is still held by another run of orvex after waiting";

std::vector<std::string> burn_line(const fs::path& file, const std::string& field) {
    return testing::virtual_chip("sorvin", file, {"--do-not-confirm", "burn-efuse", field, "1"});
}

// The lock another run would hold, taken by the test itself.
class HeldLock {
  public:
    HeldLock(const fs::path& efuse_file, int operation)
        : fd_(::open(
              (efuse_file.parent_path() / ("." + efuse_file.filename().string() + ".orvex-lock"))
                  .c_str(),
              O_RDONLY | O_CREAT | O_CLOEXEC, 0644)) {
        EXPECT_EQ(::flock(fd_, operation), 0);
    }
    ~HeldLock() { ::close(fd_); }

  private:
    int fd_;
};

// Eight runs burn eight fields of one file at once, fifty times over a new file: every run ends
// successfully or with the clear waiting error, and the file holds exactly the bits of the runs
// that succeeded.
TEST(SharedEfuseFile, ParallelBurnsLoseNoBit) {
    const std::vector<std::string> fields = {"DIS_ICACHE",          "DIS_TWAI",
                                             "DIS_DIRECT_BOOT",     "DIS_JTAG_PADS",
                                             "DIS_DOWNLOAD_ICACHE", "DIS_DOWNLOAD_MANUAL_ENCRYPT",
                                             "DIS_FORCE_DOWNLOAD",  "DIS_RTC_WDT_BOOT"};
    // The image of the fields of `mask` burned one after the other.
    std::map<unsigned, std::string> images;
    const auto image_of = [&](unsigned mask) {
        if (!images.count(mask)) {
            ScratchDir reference;
            const fs::path file = reference / "efuse.bin";
            testing::run_program(reference, testing::virtual_chip("sorvin", file, {"summary"}));
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if ((mask >> i & 1U) == 0) continue;
                const ProgramRun r = testing::run_program(reference, burn_line(file, fields[i]));
                EXPECT_EQ(r.code, 0) << r.err;
            }
            images[mask] = testing::read_file(file);
        }
        return images[mask];
    };
    ScratchDir dir;
    const fs::path file = dir / "efuse.bin";
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::unique_ptr<RunningProgram>> runs;
        for (const std::string& field : fields)
            runs.push_back(std::make_unique<RunningProgram>(dir, burn_line(file, field)));
        unsigned succeeded = 0;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const ProgramRun r = runs[i]->finish();
            EXPECT_LE(testing::count_of(r.err, kWaiting), 1u) << r.err;
            if (r.code == 0) {
                EXPECT_TRUE(testing::has_line(r.out, "Successful.")) << r.out;
                succeeded |= 1U << i;
            } else {
                EXPECT_EQ(r.code, 2) << r.out << r.err;
                EXPECT_NE(r.err.find(kStillHeld), std::string::npos) << r.err;
            }
        }
        ASSERT_EQ(testing::read_file(file), image_of(succeeded));
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"efuse.bin"});
        fs::remove(file);
    }
}

// A run that finds the file held waits, saying so once, and ends with the clear error when the
// wait runs out, the file untouched; readers share the file, a writer waits for them.
TEST(SharedEfuseFile, HeldFileIsWaitedForABoundedTime) {
    testing::Chip chip("sorvin");
    const std::string before = chip.file_bytes();
    const RunSetup short_wait{.env = {{"ORVEX_EFUSE_FILE_WAIT", "0.3"}}};
    const auto run = [&](const std::vector<std::string>& command) {
        return testing::run_program_with(
            chip.dir(), testing::virtual_chip("sorvin", chip.file(), command), short_wait);
    };
    const std::vector<std::string> burn = {"--do-not-confirm", "burn-efuse", "DIS_TWAI", "1"};
    const std::vector<std::string> read = {"summary", "--format", "value_only", "DIS_TWAI"};
    const auto expect_refused = [&](const ProgramRun& r) {
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        EXPECT_EQ(testing::count_of(r.err, kWaiting + " '" + chip.file().string() +
                                               "' (at most 0.3 seconds)...\n"),
                  1u)
            << r.err;
        EXPECT_NE(r.err.find("A fatal error occurred: The virtual eFuse file '" +
                             chip.file().string() + "' " + kStillHeld + " 0.3 seconds"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(chip.file_bytes(), before);
    };
    {
        // A burn of another run waits at its prompt, holding the file alone.
        RunningProgram holder(
            chip.dir(), testing::virtual_chip("sorvin", chip.file(), {"burn-efuse", "DIS_ICACHE"}));
        ASSERT_TRUE(holder.wait_for_output("Type 'BURN' (all capitals) to continue."));
        expect_refused(run(burn));
        expect_refused(run(read));
        holder.write_input("no\n");
        holder.finish();
    }
    {
        // Another reader holds the file.
        HeldLock reader(chip.file(), LOCK_SH);
        const ProgramRun shared = run(read);
        EXPECT_EQ(shared.code, 0) << shared.err;
        EXPECT_EQ(shared.err.find(kWaiting), std::string::npos) << shared.err;
        expect_refused(run(burn));
    }
    const ProgramRun free = run(burn);
    EXPECT_EQ(free.code, 0) << free.out << free.err;
    EXPECT_EQ(free.err.find(kWaiting), std::string::npos) << free.err;
    EXPECT_EQ(chip.value("DIS_TWAI"), "True");

    const ProgramRun bad =
        testing::run_program_with(chip.dir(), testing::virtual_chip("sorvin", chip.file(), read),
                                  RunSetup{.env = {{"ORVEX_EFUSE_FILE_WAIT", "soon"}}});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("ORVEX_EFUSE_FILE_WAIT is 'soon'"), std::string::npos) << bad.err;
}

// What a killed run left beside the file (a save's temporary file) is removed by the next run
// that holds the file alone, never while another run holds it: that run may be writing it.
TEST(SharedEfuseFile, TemporariesGoOnlyWhenNoLiveRunHoldsTheFile) {
    testing::Chip chip("sorvin");
    const std::string temporary = ".efuse.bin.orvex-save-a1B2c3";
    testing::write_file(chip.dir() / temporary, "half a save");
    const std::vector<std::string> read = {"summary", "--format", "value_only", "DIS_TWAI"};
    {
        HeldLock live(chip.file(), LOCK_SH);
        const ProgramRun r = chip.run(read);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(fs::exists(chip.dir() / temporary));
    }
    const ProgramRun r = chip.run(read);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(names_in(chip.dir().path()), std::vector<std::string>{"efuse.bin"});
}

}  // namespace
}  // namespace orvex
