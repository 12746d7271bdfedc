#pragma once
// Small containers keyed by piece.
//
// Every piece has a fixed slot given when the scene is built (unlike its grid
// index, which a level load reassigns), below Grid::kMaxPieces, so a set is a
// PieceMask plus the members in insertion order (the order in which the group
// walks meet them), and a map is an array indexed by slot. No allocation
// after the first use, which keeps a frame of dragging cheap.
#include <array>
#include <cassert>
#include <cstdint>
#include <vector>

#include "game/core/grid.h"

namespace j36 {

class gamePlayerMovement;

int pieceSlot(const gamePlayerMovement* p);

/// Set of pieces; enumerates in insertion order.
class PlayerSet {
public:
    bool contains(const gamePlayerMovement* p) const { return mask_.test(std::size_t(pieceSlot(p))); }
    /// Adds p; false when it was already there.
    bool add(gamePlayerMovement* p) {
        const std::size_t s = std::size_t(pieceSlot(p));
        if (mask_.test(s)) return false;
        mask_.set(s);
        items_.push_back(p);
        return true;
    }
    void clear() {
        mask_.reset();
        items_.clear();
    }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    const std::vector<gamePlayerMovement*>& items() const { return items_; }

private:
    PieceMask mask_;
    std::vector<gamePlayerMovement*> items_;
};

/// Map piece -> V.
template <class V>
class PlayerMap {
public:
    void set(const gamePlayerMovement* p, V v) {
        const std::size_t s = std::size_t(pieceSlot(p));
        values_[s] = v;
        mask_.set(s);
    }
    const V* find(const gamePlayerMovement* p) const {
        const std::size_t s = std::size_t(pieceSlot(p));
        return mask_.test(s) ? &values_[s] : nullptr;
    }
    bool contains(const gamePlayerMovement* p) const { return find(p) != nullptr; }
    void clear() { mask_.reset(); }
    bool empty() const { return mask_.none(); }
    std::size_t size() const { return mask_.count(); }

private:
    std::array<V, std::size_t(Grid::kMaxPieces)> values_{};
    PieceMask mask_;
};

}  // namespace j36
