// Libraries opened while the game runs: a table is filled only when the
// library opens and has every function asked for; otherwise it is left as it
// was and the reason names the library and what it lacks.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "engine/platform/desktop/shared_library.h"

namespace {

#define J36_TEST_SQLITE_FUNCTIONS(F) \
    F(versionNumber, sqlite3_libversion_number) \
    F(sourceId, sqlite3_sourceid)

struct SqliteApi {
    J36_TEST_SQLITE_FUNCTIONS(J36_LIBRARY_FIELD)
};
#define J36_TEST_SQLITE_SYMBOL(member, symbol) J36_LIBRARY_SYMBOL(SqliteApi, member, symbol)

TEST(SharedLibrary, FillsTheTableWithTheLibrarysOwnFunctions) {
    SqliteApi api;
    std::string why;
    ASSERT_TRUE(eng::openLibrary("libsqlite3.so.0", {J36_TEST_SQLITE_FUNCTIONS(J36_TEST_SQLITE_SYMBOL)}, &api,
                                 sizeof api, why))
        << why;
    ASSERT_NE(api.versionNumber, nullptr);
    ASSERT_NE(api.sourceId, nullptr);
    // The same library the program is linked to here: the same answers.
    EXPECT_EQ(api.versionNumber(), sqlite3_libversion_number());
    EXPECT_STREQ(api.sourceId(), sqlite3_sourceid());
    EXPECT_TRUE(why.empty());
}

TEST(SharedLibrary, ALibraryThatCannotServeLeavesTheTableEmptyAndSaysWhy) {
    struct Case {
        const char* soname;
        std::initializer_list<eng::LibrarySymbol> symbols;
        const char* named;  // what the reason must name
    };
    const Case cases[] = {
        {"libj36-not-installed.so.7", {J36_TEST_SQLITE_FUNCTIONS(J36_TEST_SQLITE_SYMBOL)}, "libj36-not-installed.so.7"},
        // The first function is there, the second is not: nothing is filled.
        {"libsqlite3.so.0",
         {J36_LIBRARY_SYMBOL(SqliteApi, versionNumber, sqlite3_libversion_number)
              eng::LibrarySymbol{"j36_no_such_function", offsetof(SqliteApi, sourceId)}},
         "j36_no_such_function"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soname);
        SqliteApi api;
        std::string why;
        EXPECT_FALSE(eng::openLibrary(c.soname, c.symbols, &api, sizeof api, why));
        EXPECT_EQ(api.versionNumber, nullptr);
        EXPECT_EQ(api.sourceId, nullptr);
        EXPECT_NE(why.find(c.named), std::string::npos) << why;
        EXPECT_NE(why.find(c.soname), std::string::npos) << why;
    }
}

}  // namespace
