#include "efuse/emulator/efuse_file_temporaries.h"

#include <string_view>
#include <system_error>

namespace orvex::efuse_file_temporaries {

namespace {

constexpr std::string_view SAVE_MARK = ".orvex-save-";
constexpr std::string_view LOCK_MARK = ".orvex-lock";
constexpr std::string_view PROBE_PREFIX = ".orvex-efuse-";
constexpr std::size_t RANDOM_PART = 6;  // what mkstemp() replaces

bool is_random_part(std::string_view text) {
    if (text.size() != RANDOM_PART) return false;
    for (char c : text) {
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    return true;
}

// "<prefix>XXXXXX" for the given prefix.
bool has_form(std::string_view name, std::string_view prefix) {
    return name.size() == prefix.size() + RANDOM_PART && name.substr(0, prefix.size()) == prefix &&
           is_random_part(name.substr(prefix.size()));
}

}  // namespace

std::string save_template(const std::string& file_name) {
    return "." + file_name + std::string(SAVE_MARK) + std::string(RANDOM_PART, 'X');
}

std::string lock_name(const std::string& file_name) {
    return "." + file_name + std::string(LOCK_MARK);
}

std::string probe_template() {
    return std::string(PROBE_PREFIX) + std::string(RANDOM_PART, 'X');
}

bool is_temporary_name(const std::string& name) {
    std::string_view text = name;
    if (has_form(text, PROBE_PREFIX)) return true;
    if (text.size() >= 1 + 1 + LOCK_MARK.size() && text.front() == '.' && text.ends_with(LOCK_MARK))
        return true;
    // ".<file>.orvex-save-XXXXXX" with a file name of at least one character.
    if (text.size() < 1 + 1 + SAVE_MARK.size() + RANDOM_PART || text.front() != '.') return false;
    const std::string_view tail = text.substr(text.size() - SAVE_MARK.size() - RANDOM_PART);
    return has_form(tail, SAVE_MARK);
}

void remove_stale(const std::filesystem::path& folder, const std::string& file_name) {
    namespace fs = std::filesystem;
    const std::string save_prefix = "." + file_name + std::string(SAVE_MARK);
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        const std::string name = it->path().filename().string();
        if (!has_form(name, save_prefix) && !has_form(name, PROBE_PREFIX)) continue;
        std::error_code status_ec;
        if (!fs::is_regular_file(it->symlink_status(status_ec))) continue;
        fs::remove(it->path(), status_ec);
    }
}

}  // namespace orvex::efuse_file_temporaries
