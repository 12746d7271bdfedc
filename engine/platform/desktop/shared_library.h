#pragma once
// Libraries opened while the game runs rather than when the process starts.
//
// Sound, fonts, HTTP and the picture decoders bring dozens of shared
// libraries with them (codecs, TLS, name services, text shaping). None of them
// is needed for the first frame, so the program is not linked to them: each
// service opens its library the first time it is used (or on a worker after
// the first frame) and calls the few functions it needs through a table.
//
//   #define FOO_FUNCTIONS(F) F(open, foo_open) F(close, foo_close)
//   struct FooApi { FOO_FUNCTIONS(J36_LIBRARY_FIELD) };
//   #define FOO_SYMBOL(member, symbol) J36_LIBRARY_SYMBOL(FooApi, member, symbol)
//   FooApi api;
//   if (eng::openLibrary("libfoo.so.1", {FOO_FUNCTIONS(FOO_SYMBOL)}, &api, sizeof api, why)) api.open(...);
//
// A library opened here is never closed: its functions stay valid until the
// process ends (and a leak report can still name it).
#include <cstddef>
#include <initializer_list>
#include <string>

namespace eng {

/// One function a table needs: its exported name, and where in the table it goes.
struct LibrarySymbol {
    const char* name;
    std::size_t offset;  ///< of the table member, in bytes
};

/// A table member for `symbol`, of the symbol's own type (its declaration must be in scope).
#define J36_LIBRARY_FIELD(member, symbol) decltype(&::symbol) member = nullptr;
/// The LibrarySymbol of a member that J36_LIBRARY_FIELD declared in `Table`.
#define J36_LIBRARY_SYMBOL(Table, member, symbol) ::eng::LibrarySymbol{#symbol, offsetof(Table, member)},

/// Opens `soname` (the dynamic linker's usual search) and fills `table`, a
/// struct of `size` bytes holding function pointers only, at the offsets
/// `symbols` gives. False, with `why` naming the library and what went wrong,
/// when it cannot be opened or lacks one of the functions; the table is then
/// left as it was. Any thread.
bool openLibrary(const char* soname, std::initializer_list<LibrarySymbol> symbols, void* table, std::size_t size,
                 std::string& why);

/// Logs the one line of a service that goes off: "<off>: <why>".
void logLibraryOff(const char* off, const std::string& why);

/// The table of `soname`, opened at the first call for the whole process
/// (any thread) and kept; nullptr, after the one line `off` starts, when the
/// library cannot be opened. One library a Table type.
template <class Table>
const Table* openLibraryOnce(const char* soname, std::initializer_list<LibrarySymbol> symbols, const char* off) {
    static const Table* api = [&]() -> const Table* {
        static Table table;
        std::string why;
        if (openLibrary(soname, symbols, &table, sizeof table, why)) return &table;
        logLibraryOff(off, why);
        return nullptr;
    }();
    return api;
}

}  // namespace eng
