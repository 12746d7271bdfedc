/*
 * Opens a shared library with dlopen and puts the addresses of the wanted functions into a
 * caller's table. It works in two passes, first collecting every address and then writing, so a
 * missing function is noticed before the table is touched.
 */
#include "engine/platform/desktop/shared_library.h"

#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "engine/core/log.h"

namespace eng {

bool openLibrary(const char* soname, std::initializer_list<LibrarySymbol> symbols, void* table, std::size_t size,
                 std::string& why) {
    // RTLD_LOCAL: the library's symbols serve only the table, never another library's lookups.
    void* lib = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* e = ::dlerror();
        why = std::string(soname) + " cannot be opened (" + (e ? e : "no reason given") + ")";
        return false;
    }
    std::vector<void*> found;
    found.reserve(symbols.size());
    for (const LibrarySymbol& s : symbols) {
        void* fn = ::dlsym(lib, s.name);
        // The pointer must fit inside the table: with 8-byte pointers and a 24-byte table, 16 is
        // the last offset accepted.
        if (!fn || s.offset + sizeof fn > size) {
            why = std::string(soname) + " has no function " + s.name;
            ::dlclose(lib);
            return false;
        }
        found.push_back(fn);
    }
    auto* bytes = static_cast<unsigned char*>(table);
    std::size_t i = 0;
    // The addresses were collected in the order of symbols, so i keeps the two lists in step.
    for (const LibrarySymbol& s : symbols) std::memcpy(bytes + s.offset, &found[i++], sizeof(void*));
    return true;
}

void logLibraryOff(const char* off, const std::string& why) { log::error(std::string(off) + ": " + why); }

}  // namespace eng
