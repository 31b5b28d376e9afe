/*
 * Lays out a flat vertex sheet, turns three height samples into a vertex's normal and sends one
 * line of the sheet to GL. The wave effect resets its grid once, then on each update rewrites z
 * and the normal of every vertex before it draws.
 */
#include "demo/wire_grid.h"
#include "platform/gl_api.h"

#include <cmath>

void ResetGrid(Grid* grid) {
  for (int i = 0; i < GridSize; ++i) {
    for (int k = 0; k < GridSize; ++k) {
      GridVertex& v = (*grid)[i][k];
      v.x = static_cast<float>(i) / 30.0f - 0.5f;
      v.y = static_cast<float>(k) / 30.0f - 0.5f;
      v.z = 0.0f;
      v.nx = v.ny = v.nz = 0.0f;
    }
  }
}

void SetGridNormal(GridVertex* vertex, float h, float hx, float hy) {
  float nx = (h - hx) * GridNormalScale;
  float ny = (h - hy) * GridNormalScale;
  float nz = 1.0f;
  float length = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (length > 0.0f) {
    nx /= length;
    ny /= length;
    nz /= length;
  }
  vertex->nx = nx;
  vertex->ny = ny;
  vertex->nz = nz;
}

void DrawGridLine(const Grid& grid, int line, bool alongRows, float heightScale) {
  glBegin(GL_LINE_STRIP);
  for (int n = 0; n < GridSize; ++n) {
    // With `line` 3, `alongRows` walks grid[3][0..29] at constant x; otherwise grid[0..29][3] at
    // constant y.
    const GridVertex& v = alongRows ? grid[line][n] : grid[n][line];
    glNormal3f(v.nx, v.ny, v.nz);
    glVertex3f(v.x, v.y, heightScale * v.z);
  }
  glEnd();
}
