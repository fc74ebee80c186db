#pragma once

#include <string>

// The record store's client libraries (SQLite, PostgreSQL's libpq) are not linked but loaded the
// first time a run opens a store: libpq brings OpenSSL, Kerberos and LDAP with it, which no other
// run should pay for.
namespace orvex::provision {

// Loads `soname` for good (never closed). One that cannot be loaded is a FatalError naming the
// Debian package to install.
void* load_store_library(const char* soname, const std::string& package);

// The address of `name` in the library; FatalError when it has none.
void* store_library_symbol(void* library, const char* soname, const char* name);

// Sets `function` to `name` in the library, with the type of its declaration.
template <typename Function>
void resolve_store_function(void* library, const char* soname, const char* name,
                            Function& function) {
    function = reinterpret_cast<Function>(store_library_symbol(library, soname, name));
}

}  // namespace orvex::provision
