#pragma once
// The 30 x 30 vertex sheet that the lit wire grids (ripple grid, wave grid)
// share. Row i, column k sits at x = i/30 - 0.5, y = k/30 - 0.5, so the sheet
// spans -0.5 .. 0.4667 on both axes and row 15, column 15 is the origin.
// The effects move only z and the normal; x and y never change.
//
// Normals come from forward differences of the height function a step of
// 0.001 away along x and along y: n = ((h - hx) / 0.001, (h - hy) / 0.001, 1),
// scaled to unit length.
#include <array>

struct GridVertex {
  float x, y, z;     // position
  float nx, ny, nz;  // unit normal once computed; zero before
};

constexpr int GridSize = 30;  // vertices per row and per column
using GridRow = std::array<GridVertex, GridSize>;
using Grid = std::array<GridRow, GridSize>;

// The offset of the forward differences, and its reciprocal as the grids
// compute it (once, in single precision).
constexpr float GridNormalStep = 0.001f;
constexpr float GridNormalScale = 1.0f / GridNormalStep;
static_assert(GridNormalScale == 999.99994f, "the reciprocal is the single-precision one");

// Flat sheet: every vertex at its (x, y), z = 0 and a zero normal.
void ResetGrid(Grid* grid);

// Stores the unit normal of the differences h - hx (along x) and h - hy
// (along y) into `vertex`. The z component before scaling is 1, so the
// vector never has zero length.
void SetGridNormal(GridVertex* vertex, float h, float hx, float hy);

// One grid line as a GL line strip with its normals: row `line` when
// `alongRows`, else column `line`, heights scaled by `heightScale`.
void DrawGridLine(const Grid& grid, int line, bool alongRows, float heightScale);
