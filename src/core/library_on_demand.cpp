/*
 * Opens a shared library at run time and looks up symbols in it, turning a failure of either step
 * into a FatalError.
 */
#include "core/library_on_demand.h"

#include <dlfcn.h>

#include "core/fatal_error.h"

namespace orvex {

void* load_library_on_demand(const char* soname, const std::string& needed_for,
                             const std::string& package) {
    // RTLD_NOW resolves the library's undefined functions here, so a missing one fails now and not
    // in the middle of a later call.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        throw FatalError(needed_for + " needs " + soname + ", which cannot be loaded: " +
                         (reason ? reason : "unknown reason") + ". Install " + package + ".");
    }
    return library;
}

void* library_symbol(void* library, const char* soname, const char* name) {
    void* symbol = dlsym(library, name);
    if (symbol == nullptr)
        throw FatalError(std::string("The library ") + soname + " has no " + name);
    return symbol;
}

}  // namespace orvex
