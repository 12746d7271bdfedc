/*
 * Reads and writes progress at the larger counts through countKey, and derives completion from the
 * text read back.
 */
#include "game/data/piece_counts.h"

#include <cmath>

#include "engine/store/store.h"
#include "game/data/stored_values.h"

namespace j36 {

std::string countKey(int pieces, std::string_view kind, const std::string& levelName) {
    std::string key = "pieces" + std::to_string(pieces) + ".";
    key += kind;
    key += '.';
    key += levelName;
    return key;
}

std::string countProgress(eng::Store& store, int pieces, const std::string& levelName) {
    return readStoredProgress(store, countKey(pieces, "progress", levelName), gridForPieces(pieces));
}

void setCountProgress(eng::Store& store, int pieces, const std::string& levelName, const std::string& progress) {
    store.setString(countKey(pieces, "progress", levelName), mendProgress(progress, gridForPieces(pieces)));
}

bool countCompleted(eng::Store& store, int pieces, const std::string& levelName) {
    const std::string p = countProgress(store, pieces, levelName);
    // Only a '0' is looked for, so this relies on one character per piece: an empty string would
    // count as completed.
    return p.find('0') == std::string::npos;
}

int largestCompletedCount(eng::Store& store, const std::string& levelName, bool completed36) {
    int best = completed36 ? 36 : 0;
    // 36 is skipped because completed36 answers for it; gaps are allowed, so 144 won without 64
    // still gives 144.
    for (int n : kPieceCounts)
        if (n > 36 && n > best && countCompleted(store, n, levelName)) best = n;
    return best;
}

int rewardForPieces(int reward36, int pieces) {
    if (pieces == 36) return reward36;
    // Doubles keep the fraction until rounding: 10 coins at 64 pieces is 17.78, paid as 18.
    return int(std::lround(double(reward36) * double(pieces) / 36.0));
}

}  // namespace j36
