#pragma once
// Small building blocks of the world's meshes: a group's vertices and faces collected before they go
// into a mesh, axis-aligned rectangles and their cutting, and receiver polygons of the soft shadow.
#include "engine/SimModel.h"

#include <initializer_list>
#include <span>
#include <vector>

class CDXMesh;
class CDXShadowTarget;

// Vertices and variable-size faces of one mesh group (engine coordinates).
struct GroupData {
    std::vector<MeshVertex> vertices;
    std::vector<int> faces; // per face: corner count, then the corners
    int faceCount = 0;

    int Add(const MeshVertex& v);
    int Add(float x, float y, float z, float nx, float ny, float nz, float u, float v);
    void Face(std::initializer_list<int> corners);
    void Face(std::span<const int> corners);
    // The group in `mesh` (vertices uploaded); its index, or -1 when the mesh refused it.
    int Commit(CDXMesh* mesh) const;
};

// x0 <= x1, z0 <= z1 (engine axes).
struct Rect {
    float x0, x1, z0, z1;
    float Area() const { return (x1 - x0) * (z1 - z0); }
};

// The parts of `outer` outside every hole as non-overlapping rectangles (holes may touch each other).
std::vector<Rect> CutRectangle(const Rect& outer, std::span<const Rect> holes);

// The boundary between the free part of `outer` and the holes: edges with the outward normal of the hole
// side (pointing into the hole), as (a, b, nx, nz) with a and b the end points.
struct HoleEdge {
    float ax, az, bx, bz;
    float nx, nz;
};
std::vector<HoleEdge> HoleOutline(const Rect& outer, std::span<const Rect> holes);

// A flat rectangle at height y, faces ordered (smaller x, larger z), (larger x, larger z), (larger x,
// smaller z), (smaller x, smaller z) so they face up; u, v = x * uv, z * uv.
void AddFlatRect(GroupData& g, const Rect& r, float y, float uv);
// The same rectangle as a shadow receiver (kind 0).
void AddRectReceiver(CDXShadowTarget* target, const Rect& r, float y);
// A polygon of any corner count as receivers of at most eight corners (fan pieces).
void AddPolygonReceiver(CDXShadowTarget* target, std::span<const Vector3> corners);
