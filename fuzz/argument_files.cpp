// Argument files: the input is written to a file and expanded as "@file", which reads it through
// the bounded reader and splits it into words.
#include "cli/argument_files.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "cli/usage_error.h"

namespace {

const std::string& scratch_file() {
    static const std::string path = "/tmp/orvex-fuzz-args-" + std::to_string(::getpid());
    return path;
}

void remove_scratch_file() {
    std::remove(scratch_file().c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::atexit(remove_scratch_file);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(scratch_file(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        orvex::expand_file_arguments({"--virt", "@" + scratch_file(), "summary"});
    } catch (const orvex::UsageError&) {
        // Unterminated quotes, nested files: reported to the user as usage errors.
    }
    return 0;
}
