#pragma once
// The panorama's dome: rows of vertices from the zenith down to the photo's lower edge, cut into the tile
// textures, every tile of a row of tiles sharing one index list. Also the mapping between engine points
// and tile texels that the occluders use, and the angular sectors that cull them.
#include <cstdint>
#include <vector>

#include "geometry/Trans.h"

struct PanoDomeVertex {
    float x, y, z, u, v;
};

struct PanoDome {
    int tilesAcross = 0, tileRows = 0;
    std::vector<PanoDomeVertex> vertices;
    std::vector<std::uint16_t> indices;
    int tileVertexCount[8] = {};
    int tileBaseVertex[8] = {};
    int rowFirstIndex[2] = {};
    int rowIndexCount[2] = {};
    // Texture slot of dome tile t is t; the tile row a tile belongs to.
    int TileRow(int t) const { return t / tilesAcross; }
};

constexpr float kPanoDomeRadius = 990;

// Builds the dome for 2, 3, 4 or 8 tiles from the image record's field of view (degrees), row step
// (whole degrees) and heading offset (degrees). False (dome empty) for values no dome can be made of,
// or a tile that would need more vertices than 16-bit indices reach.
bool BuildPanoDome(int tiles, float fovDeg, int rowStep, float headingDeg, PanoDome& out);

// Where an occluder's overlay lies in its tile texture and how its region maps onto it.
struct PanoOccluderMap {
    int regionLeft = 0, regionTop = 0;   // panorama pixels
    int overlayLeft = 0, overlayTop = 0; // overlay bitmap pixels
    int xOffset = 0, yOffset = 0, scale = 1;
    float hScale = 1, vScale = 1;
    float hHalf = 0, vHalf = 0;
};

// Texture coordinates of an engine-axis direction in the occluder's overlay tile; `halfOffsets` false is
// the form the build uses.
void PanoTextureCoords(const Vector3& direction, float headingDeg, float fovDeg, const PanoOccluderMap& m,
                       bool halfOffsets, float& u, float& v);

// An angular sector seen from the camera: azimuths in [0, 2 pi), elevations, distance.
struct PanoSector {
    float azMin = 0, azMax = 0;
    float innerMin = 0, innerMax = 0; // when the range wraps past 2 pi
    float elMin = 0, elMax = 0;
    float nearest = 0, farthest = 0;
};
// The sector of points (engine axes, relative to the camera).
PanoSector SectorOfPoints(const std::vector<Vector3>& points);
// The sector of angular bounds gathered from points (the shadow's receivers).
PanoSector SectorOfBounds(const AngularBounds& bounds);
// The flown model's sector: its position (engine axes, relative to the camera) and bounding radius.
PanoSector ModelSector(const Vector3& position, float radius);
// `withDistance`: the occluder form, no overlap when the occluder lies behind the model.
bool SectorsOverlap(const PanoSector& occluder, const PanoSector& model, bool withDistance);
