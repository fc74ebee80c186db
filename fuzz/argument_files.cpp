// Argument files: the input is written to a file and expanded as "@file", which reads it through
// the bounded reader and splits it into words.
#include "cli/argument_files.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/usage_error.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const orvex::fuzzing::ScratchFile scratch("args");
    scratch.write(data, size);
    try {
        orvex::expand_file_arguments({"--virt", "@" + scratch.path(), "summary"});
    } catch (const orvex::UsageError&) {
        // Unterminated quotes, nested files: reported to the user as usage errors.
    }
    return 0;
}
