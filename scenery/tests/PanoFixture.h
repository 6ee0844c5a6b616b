#pragma once
// A small panorama scenery for the tests: a 40 m ground square, a 1 m table with a scenery edge on its
// front rim, a grass bank folding up from the ground (linked neighbours), an obstacle wall, start positions.
#include <cmath>
#include <string>

#include "scenery/PanoFile.h"

inline SceneryPolygon Quad(int a, int b, int c, int d, int surface, int type = 0, int flags = 0) {
    SceneryPolygon p;
    p.count = 4;
    p.corners[0] = a;
    p.corners[1] = b;
    p.corners[2] = c;
    p.corners[3] = d;
    p.surface = surface;
    p.type = type;
    p.flags = flags;
    return p;
}

inline WlpFile MakeTestWlp() {
    WlpFile f;
    f.sceneryName = "Testfeld";
    PanoImage im;
    im.name = "C:\\somewhere\\Testfeld.bmp";
    im.record.cameraHeight = 1.7f;
    im.record.fov = 135;
    im.record.rowStep = 2;
    im.record.headingOffset = 0;
    im.record.beaufort = 2;
    im.record.windDirection = 270;
    f.images.push_back(im);
    // 0..3 ground square
    f.vertices = {{-20, 0, -20},
                  {20, 0, -20},
                  {20, 0, 20},
                  {-20, 0, 20},
                  // 4..7 table top at 1 m
                  {5, 1, 5},
                  {6, 1, 5},
                  {6, 1, 6},
                  {5, 1, 6},
                  // 8..9 bank rising from the ground's far edge (z = 20) to z = 30 at 5 m
                  {20, 5, 30},
                  {-20, 5, 30},
                  // 10..13 obstacle wall at z = 10, x -2..2, 0..4 m, facing -z
                  {-2, 0, 10},
                  {-2, 4, 10},
                  {2, 4, 10},
                  {2, 0, 10}};
    f.polygons.push_back(Quad(0, 1, 2, 3, 0));
    f.polygons.push_back(Quad(4, 5, 6, 7, 1));
    f.polygons.push_back(Quad(3, 2, 8, 9, 0));
    f.polygons.push_back(Quad(10, 11, 12, 13, -1, 1));
    PanoSurface grass;
    grass.SetFloat(5, 0.8f);
    grass.SetFloat(6, 20000);
    grass.SetFloat(10, 0.0f);
    grass.SetFloat(11, 0.05f);
    PanoSurface wood = grass;
    wood.SetFloat(10, 0.02f);
    f.surfaces = {grass, wood};
    StartPosition s;
    s.kind = 0;
    s.heading10 = 1;
    s.position = {0, 0, 0};
    f.starts.push_back(s);
    s.heading10 = 27;
    s.position = {0, 0, 5};
    f.starts.push_back(s);
    s.kind = 3;
    s.heading10 = 0;
    s.position = {0, 0, -5};
    f.starts.push_back(s);
    s.kind = 1;
    s.heading10 = 27;
    f.starts.push_back(s);
    f.edges = {{4, 7}};
    return f;
}

// A scenery with every count at its room: 16 images, 1500 vertices (187 octagons of 5 m across a 178 x 142 m
// field, the last seven standing upright as obstacles), 1500 polygons of 8 corners (128 of them the
// occluders' own), 100 ground surfaces, 50 start places, 128 occluders on 8 overlays, 500 scenery edges.
// Its vertices' box is x -89..89, y 0..10, z -71..80. Four start places lie just beyond it (numbers 10, 20,
// 30 and 50: 0.5 m past the 2 m margin), two exactly on the margin; the first is in front of the pilot.
inline constexpr int kLargestSceneryOctagons = 187;
inline constexpr int kLargestSceneryStartsBeyond[] = {10, 20, 30, 50};
inline WlpFile MakeLargestWlp(const std::string& photo = "Gross.bmp") {
    WlpFile f = MakeTestWlp();
    f.sceneryName = std::string(254, 'S');
    f.images.resize(kPanoMaxImages, f.images[0]);
    f.images[0].name = photo;
    for (int i = 1; i < kPanoMaxImages; ++i)
        f.images[static_cast<std::size_t>(i)].name = "Bild" + std::to_string(i) + ".bmp";
    f.vertices.clear();
    for (int o = 0; o < kLargestSceneryOctagons; ++o)
        for (int k = 0; k < 8; ++k) {
            const float a = static_cast<float>(k) * 0.78539816f, c = 5 * std::cos(a), s = 5 * std::sin(a);
            if (o < 180) { // flat, counter-clockwise seen from above: the normal points up
                const float x = static_cast<float>(o % 15) * 12 - 84, z = static_cast<float>(o / 15) * 12 - 66;
                f.vertices.push_back({x + c, 0, z + s});
            } else { // upright at z = 80
                const float x = static_cast<float>(o - 180) * 12 - 36;
                f.vertices.push_back({x + c, 5 + s, 80});
            }
        }
    while (f.vertices.size() < kPanoMaxVertices)
        f.vertices.push_back({0, 0, 0});
    f.polygons.clear();
    for (int i = 0; i < kPanoMaxPolygons; ++i) {
        const int o = i % kLargestSceneryOctagons;
        SceneryPolygon p;
        p.count = 8;
        for (int k = 0; k < 8; ++k)
            p.corners[k] = 8 * o + k;
        if (i < kPanoMaxOccluders) {
            p.type = 2 + i;
            p.surface = i % kPanoMaxSurfaces;
        } else if (o >= 180) {
            p.type = 1;
            p.surface = -1;
        } else {
            p.surface = i % kPanoMaxSurfaces;
            p.flags = i % 10 == 0 ? 1 : 0;
        }
        f.polygons.push_back(p);
    }
    const PanoSurface grass = f.surfaces[0];
    f.surfaces.clear();
    for (int i = 0; i < kPanoMaxSurfaces; ++i) {
        PanoSurface s = grass;
        s.version = i % 2;
        s.SetFloat(10, 0.001f * static_cast<float>(i % 20));
        f.surfaces.push_back(s);
    }
    f.starts.clear();
    for (int i = 1; i <= kPanoMaxStarts; ++i) {
        StartPosition s;
        s.kind = i == 1 ? 3 : (i % 8);
        s.heading10 = 1 + i % 36;
        s.heading = static_cast<float>(i * 7);
        const int o = (i * 37) % 180;
        s.position = {static_cast<float>(o % 15) * 12 - 84, 0, static_cast<float>(o / 15) * 12 - 66};
        if (i == 1) s.position = {0, 0, 6};
        if (i == 5) s.position = {-91, -2, -73}; // the margin's lowest corner
        if (i == 6) s.position = {91, 12, 82};   // and its highest
        if (i == 10) s.position.x = 91.5f;
        if (i == 20) s.position.z = -73.5f;
        if (i == 30) s.position.y = -2.5f;
        if (i == 50) s.position.y = 12.5f;
        f.starts.push_back(s);
    }
    f.overlayCount = kPanoMaxOverlays;
    f.occluders.clear();
    for (int i = 0; i < kPanoMaxOccluders; ++i)
        f.occluders.push_back({{(i * 63) % 8000, 1500 + (i % 10) * 100, 60, 60}, {0, 0, 60, 60}, i % 8, i % 3});
    f.edges.clear();
    for (int e = 0; e < kPanoMaxEdges; ++e)
        f.edges.push_back({8 * (e / 8) + e % 8, 8 * (e / 8) + (e + 1) % 8});
    return f;
}

// The test scenery with a dense patch of ground around each of its three start places: a flat lattice and a
// stepped one of 13 x 13 vertices 0.15 m apart (1.8 m across), holding overlapping quads of one and of two
// lattice steps, tilted triangles (some two-sided, some walls) and triangles without ground; a few lattice
// rims are scenery edges. Every one of a patch's polygons lies within 1.3 m of its start place, so a model
// standing there keeps them all in reach: 963 contact polygons of 1339. Within the file's limits.
inline constexpr int kDenseLattice = 13;
inline WlpFile MakeDenseWlp() {
    WlpFile f = MakeTestWlp();
    const float places[3][2] = {{0, 0}, {0, 5}, {0, -5}};
    const int n = kDenseLattice;
    for (const auto& place : places) {
        const int flat = static_cast<int>(f.vertices.size()), stepped = flat + n * n;
        for (int layer = 0; layer < 2; ++layer)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const float y = layer == 0 ? 0 : 0.04f * static_cast<float>((3 * i + 5 * j) % 4);
                    f.vertices.push_back({place[0] + 0.15f * static_cast<float>(i - n / 2), y,
                                          place[1] + 0.15f * static_cast<float>(j - n / 2)});
                }
        auto at = [](int base, int i, int j) { return base + j * kDenseLattice + i; };
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i) {
                const int k = j * n + i;
                f.polygons.push_back(Quad(at(flat, i, j), at(flat, i + 1, j), at(flat, i + 1, j + 1),
                                          at(flat, i, j + 1), k % 2));
                if (i + 2 < n && j + 2 < n && (i + j) % 2 == 0)
                    f.polygons.push_back(Quad(at(flat, i, j), at(flat, i + 2, j), at(flat, i + 2, j + 2),
                                              at(flat, i, j + 2), 1 - k % 2));
                const int surface = k % 5 == 4 ? -1 : k % 2;
                const int flags = (k % 7 == 3 ? 4 : 0) | (k % 11 == 5 ? 2 : 0); // two-sided, wall
                SceneryPolygon t = Quad(at(stepped, i, j), at(stepped, i + 1, j), at(stepped, i, j + 1), 0,
                                        surface, 0, flags);
                t.count = 3;
                f.polygons.push_back(t);
                t = Quad(at(stepped, i + 1, j), at(stepped, i + 1, j + 1), at(stepped, i, j + 1), 0, -1);
                t.count = 3;
                if (k % 3 != 0) f.polygons.push_back(t);
            }
        for (int i = 0; i + 1 < n; ++i)
            f.edges.push_back({at(flat, i, 0), at(flat, i + 1, 0)});
    }
    return f;
}
