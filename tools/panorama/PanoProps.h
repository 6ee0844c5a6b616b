#pragma once
// What the panorama photographs besides the 3D world: the club hut, the fence along the asphalt runway, a
// table with two benches beside the pilot's place and a few trees by the hut. Each is described once, in
// the simulation's world axes (y up, x the engine's negated), as flat convex faces or a tree billboard;
// from that one description come the engine meshes that are photographed, their shadows on the ground, the
// rays that find each one's outline in the photo (its overlay) and the polygons of the scenery file.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/image/Image.h"

namespace pano {

struct V3 {
    double x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator*(double s, V3 a) {
    return {s * a.x, s * a.y, s * a.z};
}
inline double Dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 Cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(V3 a) {
    return std::sqrt(Dot(a, a));
}
inline V3 Unit(V3 a) {
    const double l = Length(a);
    return l > 0 ? (1 / l) * a : a;
}

// The surfaces the props are made of (each one texture or colour in the photo, one ground surface in the
// scenery file where a model can touch it).
enum class Material { Boards, Roof, Door, Window, Frame, Fence, Table };

// A flat convex face; corners run either way round, `outward` says which side is outside.
struct Face {
    std::vector<V3> corners;
    V3 outward;
    Material material = Material::Boards;
};

// A solid (a box, the hut's walls and roof) or a tree billboard turned toward the camera.
struct Prop {
    enum class Kind { Solid, Tree };
    Kind kind = Kind::Solid;
    std::string name;
    std::vector<Face> faces;
    // Trees: kind of the 3D world's tree textures (0, 1 broadleaf, 2, 3 fir), foot and size, as the world's
    // trees are placed (1.4 times the kind's factors).
    int treeKind = 0;
    V3 foot;
    double width = 0, height = 0;
    // Solids: an axis-aligned box is its own bounds (the rays take the quick way through it); any solid's
    // bounds let rays that miss it by far skip its faces.
    bool box = false;
    V3 lo, hi;
    void Bound();
};

// A group of props that the photo shows as one foreground object: one overlay region, one occluder of the
// scenery.
struct PropGroup {
    std::string name;
    std::vector<Prop> props;
    bool obstacle = false;  // what flies into it crashes: walls of the hut, the fence, trees
    bool touchable = false; // its faces are ground a model touches (hut, table, benches)
};

// The props of the airfield, in world axes.
std::vector<PropGroup> AirfieldProps();

// The world's tree textures in memory with their colour key applied (kind 0 to 3), for the outlines.
struct TreeImages {
    std::array<platform::Image, 4> image;
    bool Load();
};

// Ray from `origin` along the unit `d`: distance to the prop, or a negative value. Trees count where
// their texture is opaque (alpha above the engine's alpha reference, as the photo draws them).
double HitProp(const Prop& p, V3 origin, V3 d, V3 eye, const TreeImages& trees);
// The billboard corners of a tree turned toward `eye` (foot +side, top +side, top -side, foot -side).
std::array<V3, 4> TreeQuad(const Prop& p, V3 eye);

// Engine meshes of the props (textures made here, world axes turned into the engine's), their shadows on
// flat ground along `sunToward` (unit, world axes), attached to the world model's scenery frame. The eye
// turns the tree billboards. Released by ReleaseProps.
void BuildPropMeshes(const std::vector<PropGroup>& groups, V3 sunToward, V3 eye);
void ReleaseProps();
// The sky of the photos: the world's sky dome closed over the zenith, where the world has its logo.
// Released by ReleaseProps.
void CloseSkyOverZenith();

} // namespace pano
