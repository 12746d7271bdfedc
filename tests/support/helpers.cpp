/*
 * Backs the declarations in helpers.h with temporary folders, environment switches, and checks
 * that read the fixture's board or compare pictures pixel by pixel.
 */
#include "support/helpers.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "engine/render/picture.h"
#include "game/board/game_player_movement.h"
#include "game/core/grid.h"
#include "support/fixture.h"

namespace j36test {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(const std::string& tag) {
    std::string tmpl = (fs::path(::testing::TempDir()) / (tag + "-XXXXXX")).string();
    // mkdtemp replaces the six X's in place, so tmpl holds the real folder name only after this
    // call succeeds.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a scratch folder from " + tmpl);
    path_ = tmpl;
}

ScratchDir::~ScratchDir() {
    // The error_code overload reports a failed removal here instead of throwing out of a
    // destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

// Creates nothing. The process id keeps test processes running side by side apart, but the same
// name asked for twice in one process gives the same path.
std::string scratchPath(const std::string& name) {
    return (fs::path(::testing::TempDir()) / ("j36_" + std::to_string(::getpid()) + "_" + name)).string();
}

bool envOn(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::string(v) != "0";
}

bool writeScreens() { return envOn("J36_WRITE_SCREENS"); }

std::string screenDir() {
    const char* v = std::getenv("J36_SCREEN_DIR");
    fs::path dir = v && *v ? fs::path(v) : fs::path(::testing::TempDir());
    fs::create_directories(dir);
    return dir.string();
}

void backKey(Fixture& fx) {
    fx.engine().input().backKey();
    fx.frame();
}

bool joined(Fixture& fx, int a, int b) {
    auto& la = fx.piece(a)._conttectedPlayer;
    auto& lb = fx.piece(b)._conttectedPlayer;
    const bool ab = std::find(la.begin(), la.end(), &fx.piece(b)) != la.end();
    const bool ba = std::find(lb.begin(), lb.end(), &fx.piece(a)) != lb.end();
    // A one-sided join fails the test without ending it, and the function then returns false.
    EXPECT_EQ(ab, ba) << "joins go both ways";
    return ab && ba;
}

int differingPixels(const eng::Picture& a, const eng::Picture& b) {
    // Pictures of different sizes count as the larger area: 4x4 against 2x3 gives 16.
    if (a.width() != b.width() || a.height() != b.height()) return std::max(a.width() * a.height(), b.width() * b.height());
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.at(x, y) != b.at(x, y);
    return n;
}

bool isBorder(int k) { return j36::kGrid.isBorder(k); }

}  // namespace j36test
