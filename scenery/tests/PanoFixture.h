#pragma once
// A small panorama scenery for the tests: a 40 m ground square, a 1 m table with a scenery edge on its
// front rim, a grass bank folding up from the ground (linked neighbours), an obstacle wall, start positions.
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
