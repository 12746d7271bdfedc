#pragma once
// Small containers keyed by piece, for the 36 pieces of the board.
//
// Every piece has a fixed slot 0..35 given when the scene is built (unlike its
// grid index, which a level load reassigns), so a set is a 64-bit mask plus
// the members in insertion order (the order in which the group walks meet
// them), and a map is an array indexed by slot. No allocation after the
// first use, which keeps a frame of dragging cheap.
#include <array>
#include <cassert>
#include <cstdint>
#include <vector>

namespace j36 {

class gamePlayerMovement;

inline constexpr int kMaxPieces = 36;

int pieceSlot(const gamePlayerMovement* p);

/// Set of pieces; enumerates in insertion order.
class PlayerSet {
public:
    bool contains(const gamePlayerMovement* p) const { return (mask_ >> pieceSlot(p)) & 1u; }
    /// Adds p; false when it was already there.
    bool add(gamePlayerMovement* p) {
        std::uint64_t bit = std::uint64_t(1) << pieceSlot(p);
        if (mask_ & bit) return false;
        mask_ |= bit;
        items_.push_back(p);
        return true;
    }
    void clear() {
        mask_ = 0;
        items_.clear();
    }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    const std::vector<gamePlayerMovement*>& items() const { return items_; }

private:
    std::uint64_t mask_ = 0;
    std::vector<gamePlayerMovement*> items_;
};

/// Map piece -> V.
template <class V>
class PlayerMap {
public:
    void set(const gamePlayerMovement* p, V v) {
        int s = pieceSlot(p);
        values_[std::size_t(s)] = v;
        mask_ |= std::uint64_t(1) << s;
    }
    const V* find(const gamePlayerMovement* p) const {
        int s = pieceSlot(p);
        return ((mask_ >> s) & 1u) ? &values_[std::size_t(s)] : nullptr;
    }
    bool contains(const gamePlayerMovement* p) const { return find(p) != nullptr; }
    void clear() { mask_ = 0; }
    bool empty() const { return mask_ == 0; }
    std::size_t size() const { return std::size_t(__builtin_popcountll(mask_)); }

private:
    std::array<V, kMaxPieces> values_{};
    std::uint64_t mask_ = 0;
};

}  // namespace j36
