// Writes the program's icon as PNG files, one per size given:
//   make_icons OUT_DIR 16 32 48 ...   ->  OUT_DIR/<n>.png
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/icon.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icons OUT_DIR SIZE...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const int side = std::atoi(argv[i]);
        if (side < 1 || side > 4096) {
            std::fprintf(stderr, "make_icons: bad size %s\n", argv[i]);
            return 2;
        }
        if (!eng::savePicture(*j36app::drawAppIcon(side), std::string(argv[1]) + "/" + argv[i] + ".png")) return 1;
    }
    return 0;
}
