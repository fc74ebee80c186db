#include "ops/list_form.h"

namespace orvex {
namespace {

// One item quoted as the standard text form of a text: single quotes unless the text holds a
// single quote and no double quote; backslashes and the chosen quote escaped.
std::string quoted(const std::string& item) {
    const bool use_double =
        item.find('\'') != std::string::npos && item.find('"') == std::string::npos;
    const char quote = use_double ? '"' : '\'';
    std::string text(1, quote);
    for (char c : item) {
        if (c == '\\' || c == quote) {
            text += '\\';
        }
        text += c;
    }
    return text + quote;
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : ", ") + quoted(items[i]);
    }
    return text;
}

}  // namespace

std::string list_form(const std::vector<std::string>& items) {
    return "[" + joined(items) + "]";
}

std::string tuple_form(const std::vector<std::string>& items) {
    return "(" + joined(items) + (items.size() == 1 ? ",)" : ")");
}

}  // namespace orvex
