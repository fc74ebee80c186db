#include "core/bounded_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/program_run.h"

namespace orvex {
namespace {

using namespace std::chrono_literals;

// A pipe in the file system, with a writer end held open by the test when asked.
class Fifo {
  public:
    explicit Fifo(bool with_writer) : path_(dir_ / "pipe") {
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
        // Read and write at once: opening does not wait for the other end.
        if (with_writer) writer_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    ~Fifo() {
        if (writer_ >= 0) ::close(writer_);
    }
    void write(const std::string& text) const {
        EXPECT_EQ(::write(writer_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    std::string path() const { return path_.string(); }

  private:
    testing::ScratchDir dir_;
    std::filesystem::path path_;
    int writer_ = -1;
};

// Whatever the other end of a pipe does, reading it ends: refused by kind, read to its end, or
// given up after the silence allowed.
TEST(BoundedFile, PipesNeverKeepTheReaderWaiting) {
    {
        const Fifo nobody(false);
        const auto start = std::chrono::steady_clock::now();
        const BoundedFile regular = read_bounded_file(nobody.path(), 100, FileKinds::regular_only);
        EXPECT_EQ(regular.error, "it is not a regular file");
        const BoundedFile any = read_bounded_file(nobody.path(), 100, FileKinds::any);
        EXPECT_TRUE(any.ok()) << any.error;  // no writer: read as empty
        EXPECT_EQ(any.contents, "");
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    }
    {
        const Fifo silent(true);
        silent.write("half a ke");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(read_bounded_file(silent.path(), 100, FileKinds::regular_only).error,
                  "it is not a regular file");
        const BoundedFile any = read_bounded_file(silent.path(), 100, FileKinds::any, 300ms);
        EXPECT_EQ(any.error, "nothing came from it for 0.3 seconds");
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, 300ms);
        EXPECT_LT(took, 3s);
    }
    {
        const Fifo endless(true);
        endless.write(std::string(101, 'k'));
        const BoundedFile any = read_bounded_file(endless.path(), 100, FileKinds::any, 300ms);
        EXPECT_TRUE(any.too_large);
        EXPECT_EQ(any.error, "it is larger than 100 bytes");
    }
}

}  // namespace
}  // namespace orvex
