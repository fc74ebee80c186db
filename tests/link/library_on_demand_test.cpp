// A library loaded on demand that is missing, or lacks a function, stops the run with an error
// that names it and says what to install.
#include "core/library_on_demand.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/fatal_error.h"

namespace orvex {
namespace {

std::string error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const FatalError& e) {
        return e.what();
    }
    return "";
}

TEST(LibraryOnDemand, MissingLibraryAndFunctionAreClearErrors) {
    const std::string missing = error_of(
        [] { load_library_on_demand("libnosuchlibrary.so.7", "Reading widgets", "libwidget"); });
    EXPECT_EQ(
        missing.rfind("Reading widgets needs libnosuchlibrary.so.7, which cannot be loaded: ", 0),
        0u)
        << missing;
    EXPECT_TRUE(missing.ends_with(". Install libwidget.")) << missing;

    void* libc = load_library_on_demand("libc.so.6", "Testing", "libc");
    EXPECT_NE(library_symbol(libc, "libc.so.6", "strlen"), nullptr);
    EXPECT_EQ(error_of([&] { library_symbol(libc, "libc.so.6", "no_such_function_here"); }),
              "The library libc.so.6 has no no_such_function_here");
}

}  // namespace
}  // namespace orvex
