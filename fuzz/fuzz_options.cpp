// The command line: the input is the arguments, separated by NUL bytes.
#include <string>
#include <vector>

#include "app/options.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    std::string cur;
    for (std::size_t i = 0; i < size; ++i) {
        // A NUL closes an argument even when nothing precedes it, so the bytes a, NUL, NUL, b give
        // "a", "" and "b".
        if (data[i] == 0) {
            args.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(char(data[i]));
        }
    }
    // Bytes after the last NUL form the final argument; input that ends in a NUL adds no extra
    // empty one.
    if (!cur.empty()) args.push_back(cur);
    j36app::Options o;
    std::string err;
    const j36app::ParseResult r = j36app::parse(args, o, err);
    if (r == j36app::ParseResult::Error && err.empty()) j36fuzz::broken("an error without a message");
    // The ranges are required just for Run; after other results o is not examined.
    if (r == j36app::ParseResult::Run) {
        if (o.frames < 0) j36fuzz::broken("a negative frame count");
        if (o.windowWidth <= 0 || o.windowHeight <= 0) j36fuzz::broken("a window without a size");
        if (o.fixedStep < 0) j36fuzz::broken("a negative fixed step");
    }
    return 0;
}
