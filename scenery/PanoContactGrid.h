#pragma once
// Which contact polygons a point's contact can find, by the cells of a grid over x and z. Built once from the
// polygons' planes and edge planes: a polygon lies in the cells its edges (by their margins) leave room for,
// so a point's search tries the polygons around it instead of every one in reach, and finds the same.
#include <cstdint>
#include <vector>

#include "geometry/Trans.h"

struct ContactPolygon;

class PanoContactGrid {
  public:
    void Build(const std::vector<ContactPolygon>& contacts);
    void Clear();
    bool Empty() const { return cells.empty(); }
    // The polygons, in order, whose test a point moving from p0 to p1 with this radius may pass: those
    // whose room meets the cells around the path, and those the grid could not place. Null when the grid
    // cannot narrow the search (no grid, a path over many cells, a radius or a position not a number).
    const std::vector<int>* Near(const Vector3& p0, const Vector3& p1, float radius);
    // Where the cells lie: the corner of cell 0, the cells' side and their count along x and z.
    struct Layout {
        double x0, z0, cell;
        int nx, nz;
    };
    Layout Cells() const { return {x0, z0, cell, nx, nz}; }

    struct Box {
        double x0, x1, z0, z1;
    };

  private:
    void Lay(const std::vector<Box>& rooms, std::vector<double>& sizes, const Box& all,
             std::vector<char>& placed);
    double x0 = 0, z0 = 0, cell = 1;
    int nx = 0, nz = 0;
    std::vector<int> cells;      // per cell its first entry in `held`, then the end of the last cell's
    std::vector<int> held;       // per cell the polygons whose room meets it, in order
    std::vector<int> everywhere; // polygons whose room is unbounded, too large or unknown, in order
    std::vector<int> found;      // Near's answer; reserved for every polygon, it never grows
    // One bit a polygon: those Near takes, and those it always takes (the polygons of `everywhere`).
    std::vector<std::uint64_t> marks, always;
};
