#pragma once

// Camera windows side by side in a grid of equal cells, as plain arithmetic
// of rectangles: which grid holds a number of pictures best on a screen, and
// where each window goes in its cell.

#include <QMargins>
#include <QRect>

#include <vector>

namespace grid_layout {

// One window to place: its picture's aspect (width / height) and what the
// window puts around the picture (the window manager's frame, the title
// bar, the window's own buttons and panels).
struct Shape
{
    double aspect = 4.0 / 3.0;
    QMargins decoration;
};

struct Grid
{
    int columns = 0;
    int rows = 0;
    int Cells() const { return columns * rows; }
};

// The grid for the windows in `area`: of the grids with enough cells and no
// row left empty, the one whose cells hold the largest pictures in total at
// the pictures' aspects; of those alike, the one with fewer empty cells,
// then the one closer to square. No windows, no grid.
Grid BestGrid(const std::vector<Shape>& shapes, const QRect& area);

// Cell `index` of the grid (row by row from the top left): the area cut
// into columns and rows that differ by a pixel at most and meet without a
// gap or an overlap.
QRect Cell(const Grid& grid, const QRect& area, int index);

// The frame (decoration included) of a window fitted into a cell: the
// picture at its aspect as large as the cell leaves room for, the window
// centred in the cell. A cell too small for the decoration gives a window
// of the decoration around a picture of one pixel, at the cell's top left.
QRect FitInCell(const Shape& shape, const QRect& cell);

// The frames of the windows, one per cell in order; windows beyond the
// grid's cells get none (the result is shorter then).
std::vector<QRect> Place(const std::vector<Shape>& shapes, const Grid& grid, const QRect& area);

// Place in BestGrid.
std::vector<QRect> Arrange(const std::vector<Shape>& shapes, const QRect& area);

} // namespace grid_layout
