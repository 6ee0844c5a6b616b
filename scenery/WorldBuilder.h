#pragma once
// The 3D world's scene: lights, fog and sun from the sky file, the sky dome with its logo cap and raster,
// the airfield with terrain and tall grass, the trees, the two traffic circuits, the obstacles and the
// windsock. Everything is built into WorldModel's scenery root frame (engine coordinates).
#include "geometry/Trans.h"
#include "scenery/MeshParts.h"
#include "scenery/SkyFile.h"

#include <string>
#include <vector>

// The simulation values the world reads (SimParamTable).
struct WorldParams {
    float grassHeight = 0.05f;        // GRASHOEHE
    float vegetation = 50;            // VEGETATIONSDICHTE, percent
    float hills = 1;                  // GELAENDEERHEBUNGEN
    float terrain1 = 0, terrain2 = 0; // GELAENDEPARAMETER1, 2
    float windSpeed = 0;              // V_WIND
    float windDirection = 0;          // WINDRICHTUNG, degrees
};
WorldParams WorldParamsFromTable();

// The display of one traffic circuit: the values the path and ribbon are made from.
struct CircuitDisplay {
    std::string texturePath;
    int keyR = 0, keyG = 0, keyB = 0;
    Vector3 start{}, end{};
    float height = 21, downwind = 70, radiusAcross = 32, radiusAlong = 32, steps = 6, halfWidth = 1.5f,
          levelLeg = 18, climbAngle = 0.34906581f, textureScale = 0.1915f;
};
// Circuit 0 (asphalt runway) or 1 (grass runway) with the texture scale turned by the wind side.
CircuitDisplay MakeCircuit(int which, float windDirectionDeg);
// The circuit's path points from its start to its end point.
std::vector<Vector3> CircuitPath(const CircuitDisplay& c);
// The ribbon along a path: two vertices per point and two quads of opposite winding per step.
GroupData CircuitRibbon(const CircuitDisplay& c, const std::vector<Vector3>& path);

// Rectangles of the airfield (engine x by z).
extern const Rect kRunway;
extern const Rect kHelipadOuter;
extern const Rect kAirfield;
extern const Rect kMownRects[6];
// The runway markings: six threshold bars at each end and fourteen centre-line dashes.
std::vector<Rect> RunwayMarkings();

// Terrain grid of the airfield mesh with its fillers (also used by tests for its counts).
struct TerrainMesh {
    GroupData group;
    int rings = 0;
    int triangles = 0; // of the grid, without fillers
};
TerrainMesh BuildTerrainGroup(float hills);

// Shows circuit i (0 asphalt, 1 grass) when bit i of `bits` is set and hides it otherwise (the space key
// cycles the bits 0 to 3 in the 3D world).
void ShowCircuits(int bits);

// Steps of the 3D build, in the order the builder runs them.
// Lights, fog, sun and LightScaleOffset from the sky file; kept when it is missing. A file that cannot be
// used (its values not numbers, far too long) gives the default sky's instead: its path is returned then.
std::string ApplySkyFile(const std::string& path);
// "UMWELT\<sky>.sky", or the default sky's file when that one is missing or empty.
std::string SkyFilePath(const std::string& sky);
void BuildSkyMesh();
void BuildAirfieldMesh(const WorldParams& p);
void BuildCircuits(const WorldParams& p);
void BuildObstaclesAndWindsock(const WorldParams& p);
// The whole 3D world (the above in order, then the group merge); the sky file that was refused, if any.
std::string BuildWorld3D();

// The sky texture path of the last sky file read ("UMWELT\" + line 1).
extern std::string SkyTexturePath;
