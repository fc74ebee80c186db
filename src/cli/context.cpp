/*
 * Answers whether secret values may be shown, printing a notice whenever the answer is no.
 */
#include "cli/context.h"

#include "core/log.h"

namespace orvex::cli {

bool EfuseContext::show_sensitive_info() const {
    if (!show_sensitive_info_entry) {
        log::print("Sensitive data will be hidden (see --show-sensitive-info)");
    }
    return show_sensitive_info_entry;
}

}  // namespace orvex::cli
