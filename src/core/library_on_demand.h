#pragma once

#include <string>

namespace orvex {

// Libraries the program does not link but loads the first time a run needs them: each library
// loaded at start-up costs every run its share, and most runs need none of these.

// Loads `soname` for good (never closed). A library that cannot be loaded is a FatalError:
// "<needed_for> needs <soname>, which cannot be loaded: <reason>. Install <package>."
void* load_library_on_demand(const char* soname, const std::string& needed_for,
                             const std::string& package);

// The address of `name` in a library loaded above; FatalError when it has none.
void* library_symbol(void* library, const char* soname, const char* name);

// Sets `function` to `name` in the library, with the type of its declaration.
template <typename Function>
void resolve_library_function(void* library, const char* soname, const char* name,
                              Function& function) {
    function = reinterpret_cast<Function>(library_symbol(library, soname, name));
}

}  // namespace orvex
