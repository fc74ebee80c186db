// orvex-record-table OUTPUT.cpp FILE.yaml...: reads each definition file with the program's own
// loader (libyaml) and writes its records as the constant tables of shipped_records.h, with the
// file's whole text, so that a run can take the records of an unchanged shipped file without
// parsing it. A file that does not load is left out (a run then reads it and reports its fault).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "efuse/definitions/efuse_fields_base.h"

namespace {

using orvex::Field;

// A C++ string literal of any bytes, cut into lines.
std::string literal(const std::string& bytes) {
    std::string out = "\"";
    // Counts the characters written on the current source line, an escape as four. The check comes
    // before each byte, so a line can grow to 93: 89 characters and then one escape.
    std::size_t line = 0;
    for (unsigned char c : bytes) {
        if (line >= 90) {
            // Closes the literal and opens another on the next line; the compiler joins adjacent
            // literals, so the bytes are unchanged.
            out += "\"\n    \"";
            line = 0;
        }
        // The question mark is escaped too, so that no two of them can start a trigraph.
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
            out += static_cast<char>(c);
            ++line;
        } else {
            char escaped[8];
            // Three octal digits each time, since an octal escape ends after three: a newline
            // followed by "7" becomes \0127 and reads back as those two characters. A shorter
            // escape would swallow the digit.
            std::snprintf(escaped, sizeof escaped, "\\%03o", c);
            out += escaped;
            line += 4;
        }
    }
    return out + "\"";
}

// The texts of one file's records, each stored once.
class Strings {
  public:
    // Returns the text as an {offset, length} pair into the shared string. A text found anywhere
    // inside it is reused, even as part of a longer one: with "BLOCK_KEY0" stored, "KEY0" gives
    // {6, 4}. Text is only ever appended, so pairs already handed out stay valid.
    std::string ref(const std::string& text) {
        std::size_t offset = all_.find(text);
        if (offset == std::string::npos || text.empty()) {
            offset = all_.size();
            all_ += text;
        }
        return "{" + std::to_string(offset) + ", " + std::to_string(text.size()) + "}";
    }
    const std::string& all() const { return all_; }

  private:
    std::string all_;
};

const char* boolean(bool b) {
    return b ? "true" : "false";
}

// Writes the tables of one file, their names ending in `index`. A record's lists go into side
// tables shared by all records of the file, and its row keeps only where its part starts and how
// long it is. If the first record has two alternative names and the second has one, their rows
// hold 0 and 2, then 2 and 1.
void write_file_tables(std::ostream& out, std::size_t index, const std::string& text,
                       const std::vector<Field>& records) {
    const std::string n = std::to_string(index);
    Strings strings;
    std::ostringstream rows, alts, bits, dict;
    std::size_t alt_count = 0, bit_count = 0, dict_count = 0;
    for (const Field& f : records) {
        // Taken before the loops below move the counters on; the differences afterwards are this
        // record's counts.
        const std::size_t alt_first = alt_count, bit_first = bit_count, dict_first = dict_count;
        for (const std::string& alt : f.alt_names) {
            alts << "    " << strings.ref(alt) << ",\n";
            ++alt_count;
        }
        for (int bit : f.read_disable_bit.bits()) {
            bits << "    " << bit << ",\n";
            ++bit_count;
        }
        // A dictionary that is present but empty adds no rows, so has_dictionary is what tells it
        // from an absent one.
        if (f.dictionary) {
            for (const auto& [key, value] : *f.dictionary) {
                dict << "    {" << key << "LL, " << strings.ref(value) << "},\n";
                ++dict_count;
            }
        }
        // Missing optional values are written as 0, which is also a real value, so a has_ flag
        // goes with each. Designated initializers must keep the order in which RecordRow declares
        // its members.
        rows << "    {.name = " << strings.ref(f.name) << ", .block = " << f.block
             << ", .has_word = " << boolean(f.word.has_value())
             << ", .word = " << f.word.value_or(0) << ", .has_pos = " << boolean(f.pos.has_value())
             << ", .pos = " << f.pos.value_or(0) << ", .bit_len = " << f.bit_len
             << ", .alt_first = " << alt_first << ", .alt_count = " << alt_count - alt_first
             << ", .type = " << strings.ref(f.type)
             << ", .has_write_disable_bit = " << boolean(f.write_disable_bit.has_value())
             << ", .write_disable_bit = " << f.write_disable_bit.value_or(0)
             << ", .read_disable_is_list = " << boolean(f.read_disable_bit.is_list())
             << ", .read_disable_first = " << bit_first
             << ", .read_disable_count = " << bit_count - bit_first
             << ", .category = " << strings.ref(f.category)
             << ", .class_type = " << strings.ref(f.class_type)
             << ", .description = " << strings.ref(f.description)
             << ", .has_dictionary = " << boolean(f.dictionary.has_value())
             << ", .dictionary_first = " << dict_first
             << ", .dictionary_count = " << dict_count - dict_first
             << ", .protection_register = " << boolean(f.protection_register) << "},\n";
    }
    // Empty arrays are not allowed: each table has one unused row more.
    out << "constexpr char TEXT_" << n << "[] = " << literal(text) << ";\n";
    // Written only after the loop, because building the rows still adds texts to the pool.
    out << "constexpr char STRINGS_" << n << "[] = " << literal(strings.all()) << ";\n";
    out << "constexpr RecordRow RECORDS_" << n << "[] = {\n" << rows.str() << "    {}};\n";
    out << "constexpr TextRef ALT_NAMES_" << n << "[] = {\n" << alts.str() << "    {}};\n";
    out << "constexpr std::int32_t READ_DISABLE_BITS_" << n << "[] = {\n"
        << bits.str() << "    0};\n";
    out << "constexpr DictionaryRow DICTIONARY_" << n << "[] = {\n" << dict.str() << "    {}};\n\n";
}

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Tests the input stream, not `text`: inserting an empty file sets the fail bit of `text`, yet
    // an empty file is no read error.
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: orvex-record-table OUTPUT.cpp FILE.yaml...\n";
        return 2;
    }
    // The output is gathered in memory and written at the end, so an unreadable input leaves an
    // existing output file untouched.
    std::ostringstream out;
    out << "// Generated by orvex-record-table from the shipped definition files; not to be "
           "edited.\n"
        << "#include \"efuse/definitions/shipped_records.h\"\n\n"
        << "namespace orvex::shipped {\nnamespace {\n\n"
        << "// clang-format off\n";
    // names[i] and counts[i] belong to the tables numbered i, so both grow together, and only for
    // files that loaded.
    std::vector<std::string> names;
    std::vector<std::size_t> counts;
    try {
        for (int i = 2; i < argc; ++i) {
            const std::filesystem::path path = argv[i];
            const std::string text = file_text(path);
            std::vector<Field> records;
            try {
                records = orvex::definition_records(text, path.string());
            } catch (const orvex::FatalError& e) {
                std::cerr << "orvex-record-table: left out: " << e.what() << "\n";
                continue;
            }
            // The number is the count of files kept so far, not the argument's position: if the
            // second of three files is left out, the third gets TEXT_1, and the loop over `names`
            // below finds each table.
            write_file_tables(out, names.size(), text, records);
            names.push_back(path.stem().string());
            counts.push_back(records.size());
        }
    } catch (const std::exception& e) {
        // A file that cannot be read ends the run with an error, unlike one whose definitions do
        // not load.
        std::cerr << "orvex-record-table: " << e.what() << "\n";
        return 1;
    }
    out << "}  // namespace\n\nconstexpr FileTable FILES[] = {\n";
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string n = std::to_string(i);
        // sizeof less one drops the closing null and still counts null bytes within the text. The
        // record count comes from `counts`, which leaves out the extra row at the end of the
        // table.
        out << "    {" << literal(names[i]) << ", {TEXT_" << n << ", sizeof TEXT_" << n
            << " - 1}, {STRINGS_" << n << ", sizeof STRINGS_" << n << " - 1}, {RECORDS_" << n
            << ", " << counts[i] << "}, ALT_NAMES_" << n << ", READ_DISABLE_BITS_" << n
            << ", DICTIONARY_" << n << "},\n";
    }
    out << "};\n// clang-format on\n\n"
        << "std::span<const FileTable> file_tables() { return FILES; }\n\n"
        << "}  // namespace orvex::shipped\n";
    const std::filesystem::path output = argv[1];
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file << out.str();
    // Closing flushes the buffer, so the check below also sees a write that fails only then, such
    // as on a full disk, as well as a file that did not open.
    file.close();
    if (!file) {
        std::cerr << "orvex-record-table: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
