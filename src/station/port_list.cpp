/*
 * Turns the words given for ports into a list of distinct devices, collecting problems instead of
 * throwing. Each word becomes one or more paths, and each path is resolved to its device, which
 * decides whether it is new.
 */
#include "station/port_list.h"

#include <glob.h>

#include <filesystem>
#include <map>

namespace orvex::station {
namespace {

bool is_pattern(const std::string& word) {
    return word.find_first_of("*?[") != std::string::npos;
}

std::vector<std::string> matches_of(const std::string& pattern) {
    glob_t found{};
    std::vector<std::string> paths;
    // No match and a failed search both leave the list empty, which the caller reports as a
    // problem.
    if (::glob(pattern.c_str(), 0, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i) paths.emplace_back(found.gl_pathv[i]);
    }
    ::globfree(&found);
    return paths;  // glob sorts them
}

// The file a path stands for, so that a link and its target count as one port.
std::string device_of(const std::string& path) {
    // The error code keeps a path that does not exist from throwing; it then stands for itself.
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(path, error);
    return error ? path : resolved.string();
}

}  // namespace

PortList expand_ports(const std::vector<std::string>& given) {
    PortList list;
    std::map<std::string, std::string> named_by;  // device -> the port that named it first
    for (const std::string& word : given) {
        std::vector<std::string> paths{word};
        if (is_pattern(word)) {
            paths = matches_of(word);
            if (paths.empty()) list.problems.push_back("No port matches '" + word + "'.");
        }
        for (const std::string& path : paths) {
            // The first path to name a device keeps it. "/dev/ttyUSB0" followed by "/dev/ttyUSB*"
            // reports that port as given twice and lists it once.
            const auto [it, fresh] = named_by.try_emplace(device_of(path), path);
            if (!fresh) {
                list.problems.push_back(it->second == path
                                            ? "The port '" + path + "' is given twice."
                                            : "The ports '" + it->second + "' and '" + path +
                                                  "' are the same device.");
                continue;
            }
            list.ports.push_back(path);
        }
    }
    return list;
}

}  // namespace orvex::station
