#pragma once

#include <filesystem>
#include <string>

// The temporary files the virtual eFuse file uses beside itself, and their clean-up.
//
// A save writes ".<file>.orvex-save-XXXXXX" and renames it over the file; the check that the
// folder is writable creates ".orvex-efuse-XXXXXX" where the file system cannot make a nameless
// file. "XXXXXX" is the six letters or digits that mkstemp() puts there. An interrupt waits until
// these steps end, but a killed run can leave one behind; the next run on the same file removes
// them. The names are distinct enough that no file of the user's is taken for one.
namespace orvex::efuse_file_temporaries {

// The mkstemp() template of a save of `file_name` (the file's name without its folder).
std::string save_template(const std::string& file_name);

// The lock file of `file_name` (see EfuseFileLock); never removed as a temporary file.
std::string lock_name(const std::string& file_name);

// The mkstemp() template of the folder check.
std::string probe_template();

// True when `name` is a name that save_template(), probe_template() or lock_name() can give, for
// any file.
bool is_temporary_name(const std::string& name);

// Removes, in `folder`, the regular files that a save of `file_name` or a folder check left
// behind. Other files, links and folders stay; failures to remove are ignored (the next run
// tries again).
void remove_stale(const std::filesystem::path& folder, const std::string& file_name);

}  // namespace orvex::efuse_file_temporaries
