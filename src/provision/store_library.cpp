/*
 * Loads a client library at run time and looks up its functions, turning either failure into a
 * FatalError.
 */
#include "provision/store_library.h"

#include <dlfcn.h>

#include "core/fatal_error.h"

namespace orvex::provision {

void* load_store_library(const char* soname, const std::string& package) {
    // RTLD_NOW resolves the library's function references here, so a missing one fails now and not
    // in mid-run; RTLD_LOCAL keeps its symbols from libraries loaded later.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        throw FatalError(std::string("The record store needs ") + soname +
                         ", which cannot be loaded: " + (reason ? reason : "unknown reason") +
                         ". Install " + package + ".");
    }
    return library;
}

void* store_library_symbol(void* library, const char* soname, const char* name) {
    void* symbol = dlsym(library, name);
    if (symbol == nullptr) {
        throw FatalError(std::string("The library ") + soname + " has no " + name);
    }
    return symbol;
}

}  // namespace orvex::provision
