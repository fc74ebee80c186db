#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvex {

class KovaEfusesBase;

namespace commands {

// Shows or saves the read contents of every block. "default" prints one line of words per block
// (with a file name it acts as "split"); "split" writes one file per block, "joint" one file for
// all blocks; without a file name both print each block as one line of hexadecimal bytes.
void dump(KovaEfusesBase& efuses, const std::string& format = "default",
          const std::optional<std::filesystem::path>& file_name = std::nullopt);

// The file of block `block_id` in a split dump: the number goes before the extension of the final
// path part ("out.bin" -> "out3.bin", "out.d/dump" -> "out.d/dump3", ".hidden" -> ".hidden3").
std::filesystem::path block_file_name(const std::filesystem::path& file_name, int block_id);

}  // namespace commands
}  // namespace orvex
