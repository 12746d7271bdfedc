/*
 * Lists the cells to the left of or above one cell of a row-major grid; a bad index or size gives
 * an empty list.
 */
#include "game/board/game_set_katakas.h"

namespace j36 {

std::vector<eng::Node*> GAmeSetKatakas::LeftCells(const std::vector<eng::Node*>& cells, int index) const {
    std::vector<eng::Node*> out;
    if (_mazesize <= 0 || index < 0 || index >= int(cells.size())) return out;
    // In rows of 6, index 14 starts at 12, giving 13, 12.
    const int rowStart = index - index % _mazesize;
    for (int i = index - 1; i >= rowStart; --i) out.push_back(cells[std::size_t(i)]);
    return out;
}

std::vector<eng::Node*> GAmeSetKatakas::UpCells(const std::vector<eng::Node*>& cells, int index) const {
    std::vector<eng::Node*> out;
    if (_mazesize <= 0 || index < 0 || index >= int(cells.size())) return out;
    // In rows of 6, index 14 gives 8, 2.
    for (int i = index - _mazesize; i >= 0; i -= _mazesize) out.push_back(cells[std::size_t(i)]);
    return out;
}

}  // namespace j36
