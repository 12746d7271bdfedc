#pragma once
// The grid helper the board's scene carries: the grid's size and cell size,
// and two queries over a row-major list of cells. The board itself computes
// neighbours with fixed grid arithmetic (GameLevelManager::Loadlevel); this is
// for tools that lay out or inspect a grid. Main thread only.
#include <vector>

#include "engine/scene/component.h"
#include "game/core/grid.h"

namespace eng {
class Node;
}

namespace j36 {

class GAmeSetKatakas : public eng::Component {
public:
    int _mazesize = kGrid.side();  ///< cells per row and per column (the board's grid)
    float _rectSize = 160.f;  ///< side of a cell, canvas units

    /// The cells left of `index` in its row, nearest first.
    std::vector<eng::Node*> LeftCells(const std::vector<eng::Node*>& cells, int index) const;
    /// The cells above `index` in its column, nearest first.
    std::vector<eng::Node*> UpCells(const std::vector<eng::Node*>& cells, int index) const;
};

}  // namespace j36
