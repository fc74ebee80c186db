#include "ops/summary.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "core/fatal_error.h"
#include "core/log.h"
#include "core/output_file.h"
#include "efuse/model/efuse_controller.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/burn_staging.h"

namespace orvex::commands {
namespace {

constexpr std::size_t kColumn = 50;
// Width for the heading row only. "EFUSE_NAME (Block)" has 18 characters and overflows it, so just
// the single blank from row() follows; "Description" has 11 and is padded by one.
constexpr std::size_t kHeadingColumn = 12;
// In characters. A value of 21 or more moves to a line of its own, while one of exactly 20 stays
// on the row.
constexpr std::size_t kLongValue = 20;

// Texts are UTF-8 (descriptions of custom tables may hold any character): widths and cuts count
// characters, not bytes.
std::size_t char_count(const std::string& s) {
    std::size_t n = 0;
    // UTF-8 continuation bytes look like 10xxxxxx, so each other byte starts a character: "é" is
    // C3 A9 and counts once.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// The text cut into pieces of `width` characters, in one pass (descriptions can be long). The
// empty text gives one empty piece.
std::vector<std::string> char_chunks(const std::string& s, std::size_t width) {
    std::vector<std::string> chunks;
    std::size_t start = 0, chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;  // inside a character
        // Cuts only when a further character turns up, so at width 50 a text of 50 characters
        // stays one piece and one of 51 gives pieces of 50 and 1.
        if (chars == width) {
            chunks.emplace_back(s, start, i - start);
            start = i;
            chars = 0;
        }
        ++chars;
    }
    // There is always a last piece, so summary() can take front() without a check.
    chunks.emplace_back(s, start);
    return chunks;
}

// `s` then blanks up to `width` characters.
void append_padded(std::string& out, const std::string& s, std::size_t width) {
    out += s;
    const std::size_t n = char_count(s);
    // The test also keeps the unsigned subtraction from wrapping when the text is wider than the
    // column; such a text is kept whole.
    if (n < width) out.append(width - n, ' ');
}

std::string ljust(const std::string& s, std::size_t width) {
    std::string out;
    append_padded(out, s, width);
    return out;
}

// Builds one table row, the heading included. `separator` goes in ahead of " = ": empty keeps the
// value on the same line, while a line break with blanks moves it to the next one, so one returned
// string may print as two lines.
std::string row(std::size_t width, const std::string& info, const std::string& description,
                const std::string& separator, const std::string& value,
                const std::string& permissions, const std::string& raw) {
    std::string line;
    // Both widths and both full texts are counted, so a text that outgrows its column still fits
    // without a new allocation. The 6 covers three single blanks and the three characters of " =
    // ".
    line.reserve(2 * width + separator.size() + value.size() + permissions.size() + raw.size() +
                 info.size() + description.size() + 6);
    append_padded(line, info, width);
    line += ' ';
    append_padded(line, description, width);
    line += separator;
    line += " = ";
    line += value;
    line += ' ';
    line += permissions;
    line += ' ';
    line += raw;
    return line;
}

std::string permission_text(const EfuseFieldBase& field) {
    return std::string(field.is_readable() ? "R" : "-") + "/" + (field.is_writeable() ? "W" : "-");
}

// rfind from position 0 can match only at the start, so this is a prefix test: types beginning
// with "bytes" get no raw text, others their bit string in parentheses.
std::string raw_text(EfuseFieldBase& field) {
    if (field.efuse_type.rfind("bytes", 0) == 0) return "";
    return "(" + field.get_bitstring().text() + ")";
}

// Changes the half-open range [from, to), so two calls that share a middle index cover a text
// without overlap. Both ends must lie within the text.
void mask_zeros(std::string& text, std::size_t from, std::size_t to) {
    std::replace(text.begin() + static_cast<std::ptrdiff_t>(from),
                 text.begin() + static_cast<std::ptrdiff_t>(to), '0', '?');
}

nlohmann::json json_value(const EfuseValue& value) {
    struct Visitor {
        nlohmann::json operator()(std::monostate) const { return nullptr; }
        nlohmann::json operator()(bool b) const { return b; }
        nlohmann::json operator()(const BigInt& i) const {
            if (i.fits_int64()) return i.to_int64();
            if (i.fits_uint64()) return i.to_uint64();
            return i.to_string();  // wider than any JSON number a reader keeps exactly
        }
        nlohmann::json operator()(const Bytes& bytes) const { return value_text(bytes); }
        nlohmann::json operator()(const std::string& s) const { return s; }
        nlohmann::json operator()(double d) const { return d; }
        nlohmann::json operator()(const BitString& bits) const { return bits.text(); }
    };
    return std::visit(Visitor{}, value);
}

nlohmann::json optional_int(const std::optional<int>& v) {
    return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

nlohmann::json json_entry(EfuseFieldBase& field, const EfuseValue& meaning,
                          const std::string& shown_value) {
    const bool readable = field.is_readable();
    // Built member by member at the end of the object (the names are in sorted order): an
    // initializer list copies every value once more, which cost a JSON summary a fifth of its run.
    nlohmann::json::object_t entry;
    const auto add = [&](const char* name, nlohmann::json value) {
        entry.emplace_hint(entry.end(), name, std::move(value));
    };
    add("bit_len", std::int64_t{field.bit_len});
    add("block", std::int64_t{field.block});
    add("category", field.category);
    add("description", field.description);
    add("efuse_type", field.efuse_type);
    add("name", field.name);
    add("pos", optional_int(field.pos));
    add("readable", readable);
    add("value", readable ? json_value(meaning) : nlohmann::json(shown_value));
    add("word", optional_int(field.word));
    add("writeable", field.is_writeable());
    return entry;
}

// Distinct categories in the order the table shows them; equal titles keep the stored texts'
// order so the output never depends on set order.
std::vector<std::string> ordered_categories(const KovaEfusesBase& efuses) {
    // Sorted by stored text, which settles ties in the sort below: "MAC" comes before "mac",
    // though both are titled "Mac".
    std::set<std::string> distinct;
    for (const auto& field : efuses) distinct.insert(field->category);
    std::vector<std::string> categories(distinct.begin(), distinct.end());
    std::stable_sort(categories.begin(), categories.end(),
                     [](const std::string& a, const std::string& b) {
                         return category_title(a) < category_title(b);
                     });
    return categories;
}

std::ofstream open_output(const std::filesystem::path& file) {
    if (const std::string why = output_file_problem(file); !why.empty())
        throw FatalError("Cannot open '" + file.string() + "' for writing: " + why);
    std::ofstream out(file, std::ios::out | std::ios::trunc);
    if (!out) throw FatalError("Cannot open '" + file.string() + "' for writing");
    return out;
}

// A document that did not reach its file in full is an error, never a quiet success.
void close_output(std::ofstream& out, const std::filesystem::path& file) {
    out.close();
    if (!out) throw FatalError("Cannot write '" + file.string() + "'");
}

}  // namespace

std::string category_title(const std::string& category) {
    std::string title = category;
    bool in_word = false;
    for (char& c : title) {
        // Any non-letter ends a word, digits included: "usb_2otg" becomes "Usb_2Otg". The casts
        // matter because the cctype functions are undefined for negative char values.
        bool letter = std::isalpha(static_cast<unsigned char>(c)) != 0;
        if (letter) {
            c = static_cast<char>(in_word ? std::tolower(static_cast<unsigned char>(c))
                                          : std::toupper(static_cast<unsigned char>(c)));
        }
        in_word = letter;
    }
    return title;
}

std::string masked_value_text(EfuseFieldBase& field) {
    return masked_value_text(field, field.get_meaning());
}

std::string masked_value_text(const EfuseFieldBase& field, const EfuseValue& meaning) {
    std::string text = value_text(meaning);
    // With two read-disable bits, index 0 answers for the first half of the text and index 1 for
    // the rest. If only index 1 is unreadable, "0a0b0c0d" becomes "0a0b?c?d".
    if (field.get_count_read_disable_bits() == 2) {
        std::size_t half = text.size() / 2;
        if (!field.is_readable(0)) mask_zeros(text, 0, half);
        if (!field.is_readable(1)) mask_zeros(text, half, text.size());
    } else if (!field.is_readable()) {
        mask_zeros(text, 0, text.size());
    }
    return text;
}

void summary(KovaEfusesBase& efuses, const std::vector<std::string>& efuses_to_show,
             const std::string& format, const std::optional<std::filesystem::path>& file) {
    const bool as_table = format == "summary";
    const bool as_json = format == "json";
    const bool value_only = format == "value_only";
    if (!as_table && !as_json && !value_only) {
        throw FatalError("Unknown summary format '" + format + "'");
    }
    if (value_only && efuses_to_show.size() != 1) {
        throw FatalError("The 'value_only' format can be used exactly for one eFuse.");
    }
    // A name that matches no field is an error in every form: an empty table or document would
    // read as an answer. A field may be asked for by any of its names; it is shown by its primary
    // name.
    std::set<const EfuseFieldBase*> asked;
    for (const std::string& name : efuses_to_show) asked.insert(&find_efuse(efuses, name));
    const bool filtering = !asked.empty();
    auto shown = [&](const EfuseFieldBase& field) { return !filtering || asked.count(&field) > 0; };

    std::ofstream file_out;
    if (file) {
        log::progress("Saving eFuse values to " + file->string());
        file_out = open_output(*file);
    }

    std::vector<std::string> lines;
    nlohmann::json document = nlohmann::json::object();
    if (as_table) {
        lines.push_back(row(kHeadingColumn, "EFUSE_NAME (Block)", "Description", "",
                            "[Meaningful Value]", "[Readable/Writeable]", "(Hex Value)"));
        lines.push_back(std::string(88, '-'));
    }
    for (const std::string& category : ordered_categories(efuses)) {
        const std::string heading = category_title(category) + " fuses:";
        if (as_table) lines.push_back(heading);
        for (const auto& owned : efuses) {
            EfuseFieldBase& field = *owned;
            if (field.category != category) continue;
            if (!shown(field)) continue;
            EfuseValue meaning = field.get_meaning();
            std::string value = masked_value_text(field, meaning);
            if (value_only) {
                lines.push_back(value);
            } else if (as_json) {
                document[field.name] = json_entry(field, meaning, value);
            } else {
                const std::vector<std::string> desc = char_chunks(field.description, kColumn);
                lines.push_back(row(kColumn, field.get_info(), desc.front(),
                                    char_count(value) > kLongValue ? "\n  " : "", value,
                                    permission_text(field), raw_text(field)));
                for (std::size_t i = 1; i < desc.size(); ++i) {
                    lines.push_back(std::string(kColumn, ' ') + " " + ljust(desc[i], kColumn));
                }
            }
        }
        if (as_table) {
            if (filtering && lines.back() == heading) {
                lines.pop_back();
            } else {
                lines.emplace_back();
            }
        }
    }

    if (as_table) {
        lines.push_back(efuses.summary());
        if (efuses.controller().get_coding_scheme_warnings(false)) {
            lines.push_back("WARNING: Coding scheme has encoding bit error warnings");
        }
    }

    if (as_json) {
        std::string text;
        try {
            // Members sorted by name, text escaped to ASCII, four spaces of indent.
            text = document.dump(4, ' ', true);
        } catch (const nlohmann::json::exception& e) {
            throw FatalError(e.what());
        }
        if (!file) {
            log::print_text(text);
            return;
        }
        file_out << text;
        close_output(file_out, *file);
        log::progress("");
        return;
    }
    for (const auto& line : lines) {
        if (file) {
            file_out << line << "\n";
        } else {
            log::print_text(line);
        }
    }
    if (file) {
        close_output(file_out, *file);
        log::progress("Done");
    }
}

}  // namespace orvex::commands
