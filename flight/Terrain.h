#pragma once
// Terrain of the 3D world: a flat round field with rolling hills sampled into a polar grid.
#include "geometry/SimVec.h"

constexpr int MAX_TERRAIN_PLANE = 5000;

struct TerrainPlane {
    float h0, ka, kb;
};

// Values of a touched surface as the world and scenery files list them (bump 0..3, friction 4..5,
// stiffness 6..9, panorama 12); the contact reads them by name.
struct GroundSurface {
    float s[13];
    float FrictionAddend() const { return s[4]; }
    float FrictionFactor() const { return s[5]; }
    float Stiffness() const { return s[6]; }       // N/m
    float SecondStiffness() const { return s[7]; } // N/m, above the first stage's limit
    float FirstStageLimit() const { return s[8]; } // m of surface give
    float Damping() const { return s[9]; }
    float PanoramaFriction() const { return s[12]; } // friction factor of models without wheels
};

// A flat ground face of the world, between its first and third corner (world-model x, z).
struct GroundFace {
    float x0, z0, x2, z2;
    GroundSurface surface;
    Vector3 normal{0, 1, 0};
    const GroundFace* next = nullptr;
};

struct TerrainSettings {
    float flatRadius = 70, flatRadiusSq = 4900;
    float ringWidth = 56;
    float sectorAngle = 0.15707963f;
    int sectors = 40;
    int rings = 10;
    // Simulation parameters read here.
    float grassHeight = 0, hillAmplitude = 0, p1 = 0, p2 = 0;
};

extern TerrainSettings Terrain;
extern TerrainPlane TerrainPlanes[MAX_TERRAIN_PLANE];
extern const GroundFace* GroundFaceList; // the world's ground faces (may be null)
extern GroundSurface DefaultGroundSurface;

// Sets the builder's grid for the given simulation values.
void SetTerrainParameters(float grassHeight, float hillAmplitude, float p1, float p2);
float TerrainHillHeight(float a, float b);
int BuildTerrainPlanes();
float TerrainHeight(float a, float b);
void TerrainNormal(Vector3& out, float a, float b);
// Clearance of a point's world position above the ground, and the surface there.
// `face`: the face to try first, a face of GroundFaceList (the caller's last one, or the list's head);
// it becomes the face found, if any. The caller keeps it no longer than its pass over the list in force.
float ContactClearance(const Vector3& world, int special, const GroundSurface*& surface,
                       const GroundFace*& face);
