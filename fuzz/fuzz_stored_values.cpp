// Stored values as an edited or damaged store could hold them, read back
// through the level card: the lock state, the coin balance and the progress
// string. Input: 4 bytes lock state, 4 bytes coins, 1 byte piece to place,
// the rest the progress string.
#include <cstring>
#include <string>

#include "engine/app/engine.h"
#include "engine/scene/node.h"
#include "engine/store/memory_store.h"
#include "fuzz/fuzz_support.h"
#include "game/data/levels.h"
#include "game/data/project_id.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        eng::log::setQuiet(true);
        return true;
    }();
    (void)quiet;
    if (size < 9) return 0;
    std::int32_t lock = 0, coins = 0;
    std::memcpy(&lock, data, 4);
    std::memcpy(&coins, data + 4, 4);
    const int piece = data[8] % 40 - 2;
    const std::string progress(reinterpret_cast<const char*>(data + 9), size - 9);

    eng::Engine engine;
    j36::LevelData rec;
    rec._levelName = "Fuzz";
    rec._isFree = (data[8] & 0x80) != 0;
    rec._levelPrice = 1000;
    eng::Store& store = engine.store();
    store.setInt(j36::ProjectID::Projectid + rec._levelName, lock);
    store.setInt(j36::ProjectID::Coin, coins);
    store.setString(j36::ProjectID::LevelData + rec._levelName, progress);

    eng::Node& n = engine.root().createChild("Card");
    j36::Levels& card = n.add<j36::Levels>();
    card.SetLevelData(rec, 0);
    card.SetLockUnlockBaseOnData();
    const std::string shown = card.LevelData();
    if (shown.size() != std::size_t(j36::kGrid.pieces())) j36fuzz::broken("the progress string read back is not 36 long");
    for (int k : card.FindSetIndex())
        if (k < 0 || k >= j36::kGrid.pieces()) j36fuzz::broken("a placed piece outside the grid");
    card.SaveBlockData(piece);
    const std::string stored = store.getString(card.progressKey(), "");
    if (piece >= 0 && piece < j36::kGrid.pieces()) {
        if (stored.size() != std::size_t(j36::kGrid.pieces())) j36fuzz::broken("a stored progress string not 36 long");
        if (stored[std::size_t(piece)] != '1') j36fuzz::broken("a placed piece was not stored");
    }
    return 0;
}
