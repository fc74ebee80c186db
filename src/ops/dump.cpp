#include "ops/dump.h"

#include <fstream>

#include "core/fatal_error.h"
#include "core/log.h"
#include "core/output_file.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/util.h"

namespace orvex::commands {
namespace {

Bytes block_bytes(const EfuseBlockBase& block) {
    return block.read_bits.bytes_address();
}

std::ofstream create(const std::filesystem::path& path) {
    if (const std::string why = output_file_problem(path); !why.empty())
        throw FatalError("Cannot create '" + path.string() + "': " + why);
    std::ofstream out(path, std::ios::binary | std::ios::out | std::ios::trunc);
    if (!out) throw FatalError("Cannot create '" + path.string() + "'");
    return out;
}

void write_bytes(std::ofstream& out, const Bytes& bytes) {
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void finish(std::ofstream& out, const std::filesystem::path& path) {
    // The stream buffers its output, so a full disk may show only when the rest is flushed.
    // Closing before the test catches that, and also an earlier failed write, because the stream
    // keeps its error state.
    out.close();
    if (!out) throw FatalError("Cannot write '" + path.string() + "'");
}

void print_hex_lines(const KovaEfusesBase& efuses) {
    for (const auto& block : efuses.blocks) log::print_text(hexify(block_bytes(*block)));
}

}  // namespace

std::filesystem::path block_file_name(const std::filesystem::path& file_name, int block_id) {
    const std::string text = file_name.string();
    // For "out.d/dump" the final part starts at 6 and the last dot is at 3, so there is no
    // extension. For "out.bin" the dot is at 3 and the first other character at 0, which gives
    // "out" and ".bin".
    const std::size_t part_start = text.rfind('/') == std::string::npos ? 0 : text.rfind('/') + 1;
    std::size_t dot = text.rfind('.');
    // A dot counts only in the final part and not among its leading dots (".bashrc").
    bool has_extension = dot != std::string::npos && dot >= part_start &&
                         text.find_first_not_of('.', part_start) < dot;
    std::string base = has_extension ? text.substr(0, dot) : text;
    std::string extension = has_extension ? text.substr(dot) : "";
    return base + std::to_string(block_id) + extension;
}

void dump(KovaEfusesBase& efuses, const std::string& format,
          const std::optional<std::filesystem::path>& file_name) {
    if (format != "default" && format != "split" && format != "joint") {
        throw FatalError("Unknown dump format '" + format + "'");
    }
    if (format == "default" && !file_name) {
        for (const auto& block : efuses.blocks) block->print_block(block->read_bits, "dump", true);
        return;
    }
    if (!file_name) {
        print_hex_lines(efuses);
        return;
    }
    if (format == "joint") {
        log::progress("Dump eFuse blocks -> " + file_name->string());
        std::ofstream out = create(*file_name);
        for (const auto& block : efuses.blocks) write_bytes(out, block_bytes(*block));
        finish(out, *file_name);
        return;
    }
    for (const auto& block : efuses.blocks) {
        std::filesystem::path path = block_file_name(*file_name, block->id);
        log::progress("Dump eFuse block" + std::to_string(block->id) + " -> " + path.string());
        std::ofstream out = create(path);
        write_bytes(out, block_bytes(*block));
        finish(out, path);
    }
}

}  // namespace orvex::commands
