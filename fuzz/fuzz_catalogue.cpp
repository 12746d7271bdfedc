// The levels catalogue as a player's (or a level pack's) file could hold it,
// read from a levels folder with two real pictures beside it.
#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "game/data/catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dir = [] {
        const std::string d = j36fuzz::scratch() + "/levels";
        std::filesystem::create_directories(d + "/animals");
        eng::log::setQuiet(true);
        const std::string fixtures = J36_DEFAULT_ASSET_DIR "/../tests/fixtures/catalogue/";
        std::filesystem::copy_file(fixtures + "small.png", d + "/a.png", std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(fixtures + "wide.jpg", d + "/animals/b.jpg",
                                   std::filesystem::copy_options::overwrite_existing);
        return d;
    }();
    j36fuzz::writeFile(dir + "/catalogue.json", data, size);
    j36::CatalogueResult r = j36::loadCatalogue(dir);
    for (const j36::LevelData& l : r.levels) {
        if (l._levelName.empty()) j36fuzz::broken("a level without a name was kept");
        for (unsigned char c : l._levelName)
            if (c < 0x20 || c == 0x7f) j36fuzz::broken("a level name with a control character was kept");
    }
    return 0;
}
