// Libraries opened while the game runs: the first name that loads, functions taken by name, and a
// library that cannot serve (not found, a function missing) reported and closed again.
#include "engine/platform/SharedLibrary.h"

#include <gtest/gtest.h>

#include <string>

#include "support/OwnProcess.h"

using engine::SharedLibrary;

namespace {

TEST(SharedLibrary, OpensTheFirstNameThatLoadsAndTakesItsFunctions) {
    SharedLibrary lib("the maths library");
    std::string error;
    ASSERT_TRUE(lib.Open({"libtilvana-absent.so.9", "libm.so.6"}, error)) << error;
    double (*cosine)(double) = nullptr;
    lib.Find(cosine, "cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_TRUE(lib.Keep(error)) << error;
}

TEST(SharedLibrary, ALibraryThatCannotServeSaysWhy) {
    struct Case {
        const char* what;
        bool (*open)(SharedLibrary&, std::string&);
        const char* symbol;
        const char* expected;  // in the error
    };
    const Case cases[] = {
        {"no name loads",
         [](SharedLibrary& lib, std::string& error) {
             return lib.Open({"libtilvana-absent.so.9", "libtilvana-absent.so"}, error);
         },
         "cos", "cannot load the maths library: libtilvana-absent.so"},
        {"no names at all", [](SharedLibrary& lib, std::string& error) { return lib.Open({}, error); }, "cos",
         "cannot load the maths library: no name to try"},
        {"a function is missing",
         [](SharedLibrary& lib, std::string& error) { return lib.Open({"libm.so.6"}, error); },
         "tilvana_absent_function", "the maths library lacks tilvana_absent_function"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SharedLibrary lib("the maths library");
        std::string error;
        c.open(lib, error);
        void (*fn)() = reinterpret_cast<void (*)()>(1);
        lib.Find(fn, c.symbol);
        EXPECT_EQ(fn, nullptr);
        EXPECT_FALSE(lib.Keep(error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

// A library kept stays loaded past its object; one that lacks a function goes again.
TEST(SharedLibrary, OnlyAKeptLibraryStaysLoaded) {
    if (!testsupport::InOwnProcess()) return;
    // Not linked, and with no dependencies of its own beyond libc: a library whose dependencies make
    // allocations when loaded (the mixer's libgomp) would leave them behind, nameless, for the leak check.
    const char* soname = "libbz2.so.1.0";
    ASSERT_FALSE(testsupport::LibraryIsLoaded(soname));
    std::string error;
    {
        SharedLibrary lib("bzip2");
        ASSERT_TRUE(lib.Open({soname}, error)) << error;
        void (*fn)() = nullptr;
        lib.Find(fn, "BZ2_NoSuchFunction");
        EXPECT_FALSE(lib.Keep(error));
        EXPECT_TRUE(testsupport::LibraryIsLoaded(soname));
    }
    EXPECT_FALSE(testsupport::LibraryIsLoaded(soname));
    {
        SharedLibrary lib("bzip2");
        ASSERT_TRUE(lib.Open({soname}, error)) << error;
        const char* (*version)() = nullptr;
        lib.Find(version, "BZ2_bzlibVersion");
        EXPECT_TRUE(lib.Keep(error)) << error;
    }
    EXPECT_TRUE(testsupport::LibraryIsLoaded(soname));
}

}  // namespace
