/*
 * Describes the airfield props as faces in world axes and turns them into engine meshes.
 * AirfieldProps assembles the hut, 17 fence sections, the table and four trees into groups.
 * BuildPropMeshes puts every solid face into one mesh group per material, tree billboards into one
 * group per tree kind and all ground shadows into one translucent group, and it makes its textures
 * on each call. CloseSkyOverZenith adds a separate mesh that closes the sky dome. Both keep their
 * meshes in a file-level list that ReleaseProps empties, and BuildPropMeshes calls ReleaseProps
 * first, so the sky cap must be added after the props or it is deleted again.
 */
#include "PanoProps.h"

#include <algorithm>
#include <cstdint>

#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/DXMesh.h"
#include "engine/ModelFiles.h"
#include "engine/SimModel.h"
#include "scenery/MeshParts.h"
#include "scenery/Trees.h"

namespace pano {

namespace {

// ---------------------------------------------------------------- geometry

Face Quad(V3 a, V3 b, V3 c, V3 d, V3 outward, Material m) {
    // The corners keep the order given. The winding the engine needs is settled later by AddFace
    // from `outward`, so callers only have to go round the edge in either direction.
    return Face{{a, b, c, d}, outward, m};
}

// An axis-aligned box as six faces.
Prop Box(const std::string& name, double x0, double x1, double y0, double y1, double z0, double z1,
         Material m) {
    Prop p;
    p.name = name;
    // The faces are the z0, z1, x0 and x1 sides, then the top and the bottom. Each face's corners
    // run round its own edge.
    p.faces = {
        Quad({x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, {0, 0, -1}, m),
        Quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, 0, 1}, m),
        Quad({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {-1, 0, 0}, m),
        Quad({x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}, {1, 0, 0}, m),
        Quad({x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, {0, 1, 0}, m),
        Quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0}, m),
    };
    // Marking the prop as a box lets HitProp return the bounds' entry point as the hit, which
    // holds only because Bound, called next, gives exactly this box.
    p.box = true;
    p.Bound();
    return p;
}

// The club hut: a 6 m by 4 m wooden shed with its door toward the pilot, a gable roof of clay tiles
// (eaves 2.5 m, ridge 3.4 m, running across the pilot's view) overhanging the walls, and a window in each
// gable.
std::vector<Prop> Hut() {
    // The walls span x -14 to -8 (6 m) and z 24 to 28 (4 m). zm = 26 is the ridge line, midway
    // between the two long walls.
    const double x0 = -14, x1 = -8, z0 = 24, z1 = 28, e = 2.5, r = 3.4, zm = (z0 + z1) / 2;
    Prop walls;
    walls.name = "Huette";
    // The long walls are rectangles up to the eave height e. Each gable is a pentagon whose fifth
    // corner is the ridge point at height r over zm.
    walls.faces = {
        Quad({x0, 0, z0}, {x1, 0, z0}, {x1, e, z0}, {x0, e, z0}, {0, 0, -1}, Material::Boards),
        Quad({x0, 0, z1}, {x1, 0, z1}, {x1, e, z1}, {x0, e, z1}, {0, 0, 1}, Material::Boards),
        Face{{{x0, 0, z0}, {x0, 0, z1}, {x0, e, z1}, {x0, r, zm}, {x0, e, z0}}, {-1, 0, 0}, Material::Boards},
        Face{{{x1, 0, z0}, {x1, 0, z1}, {x1, e, z1}, {x1, r, zm}, {x1, e, z0}}, {1, 0, 0}, Material::Boards},
    };
    // The roof: two slabs 8 cm thick lying on the walls' top edges, 0.3 m over the gables and 0.4 m over
    // the eaves.
    Prop roof;
    roof.name = "Dach";
    // slope is the roof's rise per metre toward the ridge: (3.4 - 2.5) / (26 - 24) = 0.45.
    const double over = 0.3, eave = 0.4, thick = 0.08, slope = (r - e) / (zm - z0);
    for (int side : {-1, 1}) {
        const double zw = side < 0 ? z0 : z1; // the wall under this slab
        const double ze = zw + side * eave;   // its eave line
        // The roof plane is continued outward past the wall by the eave overhang, which lowers it:
        // 2.5 - 0.4 * 0.45 = 2.32 m at the eave line, for example at z = 23.6 on the z0 side.
        const double ye = e - eave * slope;
        const double xa = x0 - over, xb = x1 + over;
        // The normal (0, 0.45, ±1) tilts up and toward this slab's own eave side.
        const V3 out = Unit({0, slope, static_cast<double>(side)}); // normal of the slab's top
        const V3 lift{0, thick, 0};
        const V3 b0{xa, ye, ze}, b1{xb, ye, ze}, b2{xb, r, zm}, b3{xa, r, zm};
        // Each slab gets five faces: the lifted top, the bottom, the strip along the eave and one
        // strip at each gable end. There is no face along the ridge, where the two slabs meet.
        roof.faces.push_back(Quad(b0 + lift, b1 + lift, b2 + lift, b3 + lift, out, Material::Roof));
        roof.faces.push_back(Quad(b0, b1, b2, b3, -1 * out, Material::Roof));
        roof.faces.push_back(Quad(b0, b1, b1 + lift, b0 + lift, {0, -side * slope, static_cast<double>(side)},
                                  Material::Roof));
        roof.faces.push_back(Quad(b0, b3, b3 + lift, b0 + lift, {-1, 0, 0}, Material::Roof));
        roof.faces.push_back(Quad(b1, b2, b2 + lift, b1 + lift, {1, 0, 0}, Material::Roof));
    }
    // Door, windows and their frames lie a few millimetres in front of the boards.
    Prop trim;
    trim.name = "Tuer und Fenster";
    // The lambda adds quads on the door wall z0, moved toward -z by `lift` so they lie in front of
    // the boards. The larger lift puts the door in front of its frame.
    auto front = [&](double xa, double xb, double ya, double yb, double lift, Material m) {
        trim.faces.push_back(Quad({xa, ya, z0 - lift}, {xb, ya, z0 - lift}, {xb, yb, z0 - lift},
                                  {xa, yb, z0 - lift}, {0, 0, -1}, m));
    };
    // The frame spans x -12.3 to -11.0 up to 2.05 m. The door sits 8 cm inside it at the sides and
    // 7 cm below its top.
    front(-12.3, -11.0, 0, 2.05, 0.004, Material::Frame);
    front(-12.22, -11.08, 0, 1.98, 0.008, Material::Door);
    for (double x : {x0, x1}) {
        // s is the outward x direction of this gable: -1 at x0 = -14 and +1 at x1 = -8. The
        // threshold -11 is the hut's middle.
        const double s = x < -11 ? -1 : 1;
        auto gable = [&](double za, double zb, double ya, double yb, double lift, Material m) {
            const double xx = x + s * lift;
            trim.faces.push_back(Quad({xx, ya, za}, {xx, ya, zb}, {xx, yb, zb}, {xx, yb, za}, {s, 0, 0}, m));
        };
        // Each window is centred on the ridge line zm = 26, between heights 1.0 and 1.95 m, with
        // the glass 8 cm inside its frame.
        gable(25.3, 26.7, 1.0, 1.95, 0.004, Material::Frame);
        gable(25.38, 26.62, 1.08, 1.87, 0.008, Material::Window);
    }
    // Bounds are computed only after all faces are added, because the ray code uses them to skip
    // the prop.
    for (Prop* p : {&walls, &roof, &trim})
        p->Bound();
    return {walls, roof, trim};
}

// A tree of the world's kinds standing at (x, z) on the flat field.
Prop Tree(const std::string& name, int kind, double x, double z) {
    // A tree carries no faces and is not bounded. The mesh and ray code build its quad from foot,
    // width and height through TreeQuad.
    Prop t;
    t.kind = Prop::Kind::Tree;
    t.name = name;
    t.treeKind = kind;
    t.foot = {x, 0, z};
    t.height = 1.4 * kTreeKinds[kind].height;
    t.width = 1.4 * kTreeKinds[kind].width;
    return t;
}

} // namespace

std::vector<PropGroup> AirfieldProps() {
    std::vector<PropGroup> groups;
    PropGroup hut;
    hut.name = "Huette";
    hut.props = Hut();
    // The hut is the one group that is both an obstacle and touchable.
    hut.obstacle = hut.touchable = true;
    groups.push_back(hut);

    // The fence between the asphalt runway and the hut's side of the field: posts every 2.5 m, two rails on
    // the far side of the posts; one group per section between two posts.
    const double fx = -8.0, zStart = -25, step = 2.5;
    // Seventeen sections of 2.5 m starting at z -25 reach z 17.5, all along the line x = -8.
    const int sections = 17;
    for (int k = 0; k < sections; ++k) {
        PropGroup g;
        g.name = "Zaun " + std::to_string(k + 1);
        const double za = zStart + k * step, zb = za + step;
        // Each section holds the post at its start. Only the last section also holds its end post,
        // so the fence has 18 posts and no post belongs to two groups.
        g.props.push_back(
            Box("Pfosten", fx - 0.05, fx + 0.05, 0, 1.15, za - 0.05, za + 0.05, Material::Fence));
        if (k == sections - 1)
            g.props.push_back(
                Box("Pfosten", fx - 0.05, fx + 0.05, 0, 1.15, zb - 0.05, zb + 0.05, Material::Fence));
        // The rails sit at x -8.09 to -8.05, against the posts' -x face, at heights 0.42 and 0.88
        // m and 0.12 m tall. They run 5 cm past both ends of the section, so neighbouring
        // sections' rails overlap behind each post.
        for (double y : {0.42, 0.88})
            g.props.push_back(
                Box("Latte", fx - 0.09, fx - 0.05, y, y + 0.12, za - 0.05, zb + 0.05, Material::Fence));
        g.obstacle = true;
        groups.push_back(g);
    }

    // A garden table with two benches beside the pilot's place.
    PropGroup table;
    table.name = "Tisch";
    // The table is centred at (2.6, 5.5). Its top is 0.8 by 1.6 m at a height of 0.72 to 0.76 m,
    // and its legs stand 0.3 and 0.68 m from the centre, inside the top's 0.4 and 0.8 m half
    // sizes.
    const double cx = 2.6, cz = 5.5;
    table.props.push_back(
        Box("Tischplatte", cx - 0.4, cx + 0.4, 0.72, 0.76, cz - 0.8, cz + 0.8, Material::Table));
    for (double sx : {-1.0, 1.0})
        for (double sz : {-1.0, 1.0}) {
            const double lx = cx + sx * 0.3, lz = cz + sz * 0.68;
            table.props.push_back(
                Box("Tischbein", lx - 0.03, lx + 0.03, 0, 0.72, lz - 0.03, lz + 0.03, Material::Table));
        }
    for (double side : {-1.0, 1.0}) {
        // The benches stand 0.76 m to either side of the table along x. Their seats are 0.28 m
        // deep at a height of 0.42 to 0.46 m.
        const double bx = cx + side * 0.76;
        table.props.push_back(
            Box("Bank", bx - 0.14, bx + 0.14, 0.42, 0.46, cz - 0.75, cz + 0.75, Material::Table));
        for (double sz : {-1.0, 1.0}) {
            const double lz = cz + sz * 0.62;
            table.props.push_back(
                Box("Bankbein", bx - 0.1, bx + 0.1, 0, 0.42, lz - 0.025, lz + 0.025, Material::Table));
        }
    }
    // The table group is touchable but, unlike the hut, the fence and the trees, not an obstacle.
    table.touchable = true;
    groups.push_back(table);

    // Trees by the hut.
    const struct {
        int kind;
        double x, z;
    } trees[] = {{1, -18.5, 31.5}, {0, -4.5, 36.5}, {0, -21, 20.5}, {2, -24.5, 33}};
    int n = 0;
    for (const auto& t : trees) {
        PropGroup g;
        // Groups are numbered from 1, "Baum 1" to "Baum 4", and each tree prop takes its group's
        // name.
        g.name = "Baum " + std::to_string(++n);
        g.props.push_back(Tree(g.name, t.kind, t.x, t.z));
        g.obstacle = true;
        groups.push_back(g);
    }
    return groups;
}

bool TreeImages::Load() {
    // Loading stops at the first of the four images that fails. Images loaded before it are kept,
    // and the colour key is applied only to images that loaded.
    for (int k = 0; k < 4; ++k) {
        if (!platform::LoadImageFile(kTreeKinds[k].texture, image[k])) return false;
        ApplyModelColourKey(image[k], kTreeKinds[k].keyR, kTreeKinds[k].keyG, kTreeKinds[k].keyB);
    }
    return true;
}

void Prop::Bound() {
    // The bounds start at opposite extremes, so the first corner sets both lo and hi.
    lo = {1e30, 1e30, 1e30}, hi = {-1e30, -1e30, -1e30};
    for (const Face& f : faces)
        for (const V3& c : f.corners) {
            lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
            hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
        }
}

// ---------------------------------------------------------------- meshes

namespace {

struct Rgb {
    double r, g, b;
};

// Integer hash of a lattice point and a seed. The arithmetic is unsigned, so its overflow wraps
// modulo 2^32 by definition.
std::uint32_t Hash(int x, int y, int seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
double Rand01(int x, int y, int seed) {
    // The low 16 bits are scaled to the range 0 to 1, both ends included.
    return (Hash(x, y, seed) & 0xFFFF) / 65535.0;
}
// Value noise: random values at the four surrounding lattice points are blended with smoothstep
// weights 3t² - 2t³, so the result stays within 0 to 1 and equals the corner value at integer
// points. For example, at x = ix + 0.5 the weight is 0.5.
double Noise(double x, double y, int seed) {
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    double tx = x - ix, ty = y - iy;
    tx = tx * tx * (3 - 2 * tx), ty = ty * ty * (3 - 2 * ty);
    const double a = Rand01(ix, iy, seed), b = Rand01(ix + 1, iy, seed), c = Rand01(ix, iy + 1, seed),
                 d = Rand01(ix + 1, iy + 1, seed);
    return a + (b - a) * tx + (c - a) * ty + (a - b - c + d) * tx * ty;
}

// Fills a square image from a callback that returns colour components in 0 to 1. Each component is
// rounded and clamped into a byte, stored in B, G, R order with alpha 255. The auto parameter
// makes this a template over the lambda type.
platform::Image MakeImage(int side, auto colour) {
    platform::Image im;
    im.width = im.height = side;
    im.bgra.resize(static_cast<std::size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const Rgb c = colour(x, y);
            std::uint8_t* p = im.Pixel(x, y);
            p[0] = static_cast<std::uint8_t>(std::clamp(c.b * 255 + 0.5, 0.0, 255.0));
            p[1] = static_cast<std::uint8_t>(std::clamp(c.g * 255 + 0.5, 0.0, 255.0));
            p[2] = static_cast<std::uint8_t>(std::clamp(c.r * 255 + 0.5, 0.0, 255.0));
            p[3] = 255;
        }
    return im;
}

// Vertical boards of stained spruce, 2 m of wall across the texture (nine boards with their joints).
platform::Image BoardsImage(int seed, Rgb base) {
    return MakeImage(256, [=](int x, int y) {
        // Each board is 256 / 9 ≈ 28.4 px wide. For example, x = 100 falls in board 3, at 100 -
        // 85.3 = 14.7 px across it.
        const double boardWidth = 256.0 / 9;
        const int board = static_cast<int>(x / boardWidth);
        const double across = x - board * boardWidth;
        // The tone depends only on the board index, so each board keeps one shade between 0.85 and
        // 1.1 along its whole length.
        const double tone = 0.85 + 0.25 * Rand01(board, 0, seed);
        const double grain = 0.9 + 0.1 * Noise(across * 0.6 + board * 13.0, y * 0.04, seed) +
                             0.06 * Noise(across * 2.5, y * 0.2 + board * 7.0, seed + 1);
        double s = tone * grain;
        // The first 1.6 px of each board are darkened strongly for the joint, and the pixels up to
        // 3 px less so.
        if (across < 1.6)
            s *= 0.45; // the joint between two boards
        else if (across < 3)
            s *= 0.8;
        return Rgb{base.r * s, base.g * s, base.b * s};
    });
}

// Clay tiles: courses of 0.33 m with their lower edges in shadow, 1 m of roof across the texture.
platform::Image RoofImage(int seed) {
    return MakeImage(256, [=](int x, int y) {
        // The texture holds three courses of 85.3 px and five tiles of 51.2 px. Odd rows shift by
        // half a tile so the joints stagger, which lets the tile index reach 5 at the right edge.
        const double course = 256.0 / 3, tileWidth = 256.0 / 5;
        const int row = static_cast<int>(y / course);
        const double inRow = y - row * course;
        const double shift = (row % 2) * tileWidth / 2;
        const int tile = static_cast<int>((x + shift) / tileWidth);
        const double inTile = x + shift - tile * tileWidth;
        double s = 0.8 + 0.3 * Rand01(tile, row, seed) + 0.08 * Noise(x * 0.1, y * 0.1, seed + 3);
        // The sine is 0 at a tile's edges and 1 at its centre, so a tile darkens toward its sides
        // down to 0.75 of its tone.
        const double roundness = std::sin(inTile / tileWidth * 3.14159);
        s *= 0.75 + 0.25 * roundness;
        // The last 7 px of each course lie in the shadow of the overlapping course.
        if (inRow > course - 7) s *= 0.55; // the overlap's shadow
        if (inTile < 1.5) s *= 0.7;
        return Rgb{0.58 * s, 0.24 * s, 0.15 * s};
    });
}

// Weathered planed wood along u, 1 m across the texture.
platform::Image WoodImage(int seed, Rgb base) {
    return MakeImage(128, [=](int x, int y) {
        // The noise changes slowly in x and quickly in y, so the streaks run along x, the
        // texture's u.
        const double s =
            0.85 + 0.15 * Noise(x * 0.05, y * 0.8, seed) + 0.08 * Noise(x * 0.3, y * 3.0, seed + 5);
        return Rgb{base.r * s, base.g * s, base.b * s};
    });
}

// The colour multiplies the texture, if there is one. metresPerTexture sets how many metres of
// face one texture repeat covers in AddFace.
struct MaterialLook {
    Rgb colour;
    int texture; // index into the made textures, -1 none
    double metresPerTexture;
};

// These lists keep the made textures and meshes alive until ReleaseProps clears them. The meshes
// are adopted references to what CreateMesh returned.
std::vector<GfxTextureRef> madeTextures;
std::vector<platform::RefPtr<CDXMesh>> madeMeshes;

// The texture indices follow the order of `images` in BuildPropMeshes: 0 hut boards, 1 roof tiles,
// 2 door boards, 3 fence wood and 4 table wood. Window and frame are plain colours. The return
// after the switch covers values outside the enum.
MaterialLook Look(Material m) {
    switch (m) {
    case Material::Boards:
        return {{1, 1, 1}, 0, 2.0};
    case Material::Roof:
        return {{1, 1, 1}, 1, 1.0};
    case Material::Door:
        return {{0.8, 0.8, 0.8}, 2, 2.0};
    case Material::Window:
        return {{0.16, 0.2, 0.26}, -1, 1.0};
    case Material::Frame:
        return {{0.88, 0.88, 0.85}, -1, 1.0};
    case Material::Fence:
        return {{1, 1, 1}, 3, 1.0};
    case Material::Table:
        return {{1, 1, 1}, 4, 1.0};
    }
    return {{1, 1, 1}, -1, 1};
}

// A face into a group: engine axes (x negated), wound so that (P1 - P0) x (P2 - P1) points outward.
void AddFace(GroupData& g, const Face& f, double metres) {
    // uAxis is up × n, the face's horizontal. On level faces n is parallel to up and the cross
    // product vanishes, so u falls back to x. For the z0 wall, n = (0, 0, -1) gives u = (-1, 0, 0)
    // and v = n × u = (0, 1, 0).
    const V3 n = Unit(f.outward);
    // Texture axes: along the face's horizontal, and up (or along z on level faces).
    V3 uAxis = Cross({0, 1, 0}, n);
    if (Length(uAxis) < 1e-6) uAxis = {1, 0, 0};
    uAxis = Unit(uAxis);
    V3 vAxis = Unit(Cross(n, uAxis));
    std::vector<int> idx;
    // Positions and normals are mirrored in x for the engine. The UVs are world distances along
    // the texture axes divided by metres per texture, so faces in one plane continue one pattern.
    // v is negated so that image rows, which run top first, climb with height.
    for (const V3& c : f.corners)
        idx.push_back(g.Add(static_cast<float>(-c.x), static_cast<float>(c.y), static_cast<float>(c.z),
                            static_cast<float>(-n.x), static_cast<float>(n.y), static_cast<float>(n.z),
                            static_cast<float>(Dot(c, uAxis) / metres),
                            static_cast<float>(-Dot(c, vAxis) / metres)));
    // The edges are taken after mirroring x, because the mirror flips handedness. The sense of the
    // first two edges, measured against the mirrored normal, decides whether the corner order is
    // reversed; on a convex face any non-collinear first three corners give the same answer.
    const V3 e0{-(f.corners[1].x - f.corners[0].x), f.corners[1].y - f.corners[0].y,
                f.corners[1].z - f.corners[0].z};
    const V3 e1{-(f.corners[2].x - f.corners[1].x), f.corners[2].y - f.corners[1].y,
                f.corners[2].z - f.corners[1].z};
    const V3 engineOut{-n.x, n.y, n.z};
    if (Dot(Cross(e0, e1), engineOut) < 0) std::reverse(idx.begin(), idx.end());
    g.Face(std::span<const int>(idx));
}

// Corners of a polygon's convex hull in the x-z plane (y of the first point).
std::vector<V3> HullXZ(std::vector<V3> p) {
    std::sort(p.begin(), p.end(),
              [](const V3& a, const V3& b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
    auto cross = [](const V3& o, const V3& a, const V3& b) {
        return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
    };
    // 2n slots are room for the most that both chains together can push.
    std::vector<V3> h(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0)
            --k;
        h[k++] = p[i - 1];
    }
    h.resize(k > 0 ? k - 1 : 0);
    return h;
}

} // namespace

void BuildPropMeshes(const std::vector<PropGroup>& groups, V3 sun, V3 eye) {
    // Earlier props and the sky cap are removed first, so repeated calls do not pile up meshes. If
    // CreateMesh fails, the five textures just made stay listed until the next ReleaseProps.
    ReleaseProps();
    SimModel& w = *WorldModel;
    const platform::Image images[] = {BoardsImage(1, {0.50, 0.34, 0.21}), RoofImage(2),
                                      BoardsImage(3, {0.34, 0.22, 0.14}), WoodImage(4, {0.66, 0.60, 0.50}),
                                      WoodImage(5, {0.56, 0.40, 0.25})};
    for (const platform::Image& im : images)
        madeTextures.push_back(CreateTextureFromImage(im, 0));

    CDXMesh* mesh = nullptr;
    Renderer.CreateMesh(&mesh);
    if (!mesh) return;
    madeMeshes.push_back(platform::RefPtr<CDXMesh>::Adopt(mesh));
    std::vector<std::pair<Material, GroupData>> byMaterial;
    // Groups are found by a linear search and keep the order of first use. A returned reference is
    // valid only until another material is added, so each one is used at once in AddFace.
    auto group = [&](Material m) -> GroupData& {
        for (auto& [mm, g] : byMaterial)
            if (mm == m) return g;
        byMaterial.emplace_back(m, GroupData{});
        return byMaterial.back().second;
    };
    GroupData shadows, trees[4];
    // The sun height is held at 0.05 or more, so a low or set sun does not divide by zero. Points
    // are projected along the sun direction onto y = 0.01, 1 cm above the ground. For example, a
    // corner 2.51 m high with the sun at (0.6, 0.8, 0) moves 0.6 * 2.5 / 0.8 = 1.875 m toward -x.
    const double sy = std::max(sun.y, 0.05);
    auto toGround = [&](V3 p) {
        return V3{p.x - sun.x * (p.y - 0.01) / sy, 0.01, p.z - sun.z * (p.y - 0.01) / sy};
    };
    auto addShadow = [&](const std::vector<V3>& outline) {
        if (outline.size() < 3) return;
        std::vector<int> idx;
        for (const V3& c : outline)
            idx.push_back(shadows.Add(static_cast<float>(-c.x), static_cast<float>(c.y),
                                      static_cast<float>(c.z), 0, 1, 0, 0, 0));
        // Seen from above: wound like the world's flat rectangles.
        const V3 e0{-(outline[1].x - outline[0].x), 0, outline[1].z - outline[0].z};
        const V3 e1{-(outline[2].x - outline[1].x), 0, outline[2].z - outline[1].z};
        if (Cross(e0, e1).y < 0) std::reverse(idx.begin(), idx.end());
        shadows.Face(std::span<const int>(idx));
    };
    for (const PropGroup& pg : groups)
        for (const Prop& p : pg.props) {
            if (p.kind == Prop::Kind::Tree) {
                // Billboards face the eye given to this call, so a new eye needs a rebuild. The
                // UVs put u = 1 on the +side and v = 0 at the top, matching how HitProp reads the
                // tree image.
                const std::array<V3, 4> q = TreeQuad(p, eye);
                const float uv[4][2] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
                GroupData& g = trees[p.treeKind];
                std::vector<int> idx;
                for (int k = 0; k < 4; ++k)
                    idx.push_back(g.Add(static_cast<float>(-q[k].x), static_cast<float>(q[k].y),
                                        static_cast<float>(q[k].z), 0, 1, 0, uv[k][0], uv[k][1]));
                g.Face(std::span<const int>(idx));
                // A round shadow under the crown, as the world's trees have.
                std::vector<V3> fan;
                // The shadow is a ring of nine points round the foot, with a radius of 1.4 times
                // the kind's shadow factor, passed to addShadow as one polygon.
                const double r = 1.4 * kTreeKinds[p.treeKind].shadow;
                for (int i = 0; i < 9; ++i) {
                    const double a = i * 0.69813174;
                    fan.push_back({p.foot.x + r * std::sin(a), 0.01, p.foot.z + r * std::cos(a)});
                }
                addShadow(fan);
                continue;
            }
            // Every corner of a solid is projected to the ground, and the convex hull of those
            // points is its shadow outline. The door and window trim casts no shadow of its own,
            // and trees never reach this code.
            std::vector<V3> cast;
            for (const Face& f : p.faces) {
                AddFace(group(f.material), f, Look(f.material).metresPerTexture);
                for (const V3& c : f.corners)
                    cast.push_back(toGround(c));
            }
            if (p.name != "Tuer und Fenster") addShadow(HullXZ(cast));
        }
    for (auto& [m, g] : byMaterial) {
        // Commit returns the group's index in the mesh. A texture is set only if its index is
        // valid and the texture was created.
        const int i = g.Commit(mesh);
        const MaterialLook look = Look(m);
        mesh->SetGroupColor(i, static_cast<float>(look.colour.r), static_cast<float>(look.colour.g),
                            static_cast<float>(look.colour.b), 1);
        if (look.texture >= 0 && madeTextures[look.texture])
            mesh->SetGroupTexture(i, madeTextures[look.texture], 2);
    }
    // Tree kinds 0 to 3 use the world's textures 6 to 9 under a white colour. Kinds with no faces
    // add no group.
    for (int k = 0; k < 4; ++k) {
        if (trees[k].faceCount == 0) continue;
        const int i = trees[k].Commit(mesh);
        mesh->SetGroupColor(i, 1, 1, 1, 1);
        if (w.worldTextures[6 + k]) mesh->SetGroupTexture(i, w.worldTextures[6 + k], 1);
    }
    if (shadows.faceCount > 0) {
        const int i = shadows.Commit(mesh);
        // All shadows are black at alpha 0.3 in one group.
        mesh->SetGroupColor(i, 0, 0, 0, 0.3f);
    }
    w.sceneryRoot->AddMesh(mesh);
}

void CloseSkyOverZenith() {
    SimModel& w = *WorldModel;
    // Nothing is done without the world's sky mesh and scenery frame.
    if (!w.skyMesh || !w.sceneryRoot) return;
    // The world's logo cap, which covers the dome's opening, is no part of a photograph.
    for (int i = 0; i < w.skyMesh->GroupCount(); ++i)
        if (w.skyMesh->Group(i)->vertexCount == 4 && w.skyMesh->Group(i)->Position(0).y > 150)
            w.skyMesh->SetGroupColor(i, 1, 1, 1, 0);
    // The dome's last ring (as the world builds it: 16 vertices at 1.553 radians, lit toward the sun) and a
    // fan from it up to the zenith, with the dome's texture continued to its top edge.
    GroupData cap;
    const float a = 6 * 0.2588905f;
    auto vertex = [&](float b, float u, bool apex) {
        // The ring follows radius 900 · cos a and height 190 · sin a - 5. The apex at 185 is where
        // that height formula arrives at sin a = 1.
        Vector3 p = apex ? Vector3{0, 185, 0}
                         : Vector3{900 * std::cos(b) * std::cos(a), 190 * std::sin(a) - 5,
                                   900 * std::sin(b) * std::cos(a)};
        Vector3 up, n, sum;
        VecNormalize(&up, &p);
        VecAdd(&sum, &SunDirection, &up);
        VecNormalize(&n, &sum);
        // The texture's v is √(cos a) on the ring and 0 at the apex, which continues the dome's
        // texture to its top edge.
        return cap.Add(p.x, p.y, p.z, n.x, n.y, n.z, u, apex ? 0 : std::sqrt(std::cos(a)));
    };
    for (int k = 0; k < 16; ++k) {
        const float b0 = k * 0.39269909f, b1 = (k + 1) * 0.39269909f;
        const int r0 = vertex(b0, b0 * 0.15915494f, false);
        const int r1 = vertex(b1, (k + 1) % 16 * 0.0625f, false);
        // Each triangle gets its own apex vertex, with u halfway across that triangle's span,
        // because one shared apex could carry only a single u.
        const int top = vertex(0, (k + 0.5f) * 0.0625f, true);
        cap.Face({r0, r1, top});
    }
    CDXMesh* mesh = nullptr;
    Renderer.CreateMesh(&mesh);
    if (!mesh) return;
    madeMeshes.push_back(platform::RefPtr<CDXMesh>::Adopt(mesh));
    const int g = cap.Commit(mesh);
    mesh->SetGroupColor(g, 1, 1, 1, 1);
    // The cap takes the world's texture 0 with wrapping set only when that texture exists;
    // otherwise it is plain white.
    if (w.worldTextures[0]) {
        mesh->SetGroupTexture(g, w.worldTextures[0], 0);
        mesh->SetGroupWrap(g, 1);
    }
    w.sceneryRoot->AddMesh(mesh);
}

void ReleaseProps() {
    // Every made mesh, from BuildPropMeshes and from CloseSkyOverZenith alike, is detached from
    // the scenery frame when the world model and its frame exist. The lists are cleared either
    // way, which drops this file's references to the meshes and textures.
    if (WorldModel && WorldModel->sceneryRoot)
        for (const auto& m : madeMeshes)
            WorldModel->sceneryRoot->DeleteMesh(m);
    madeMeshes.clear();
    madeTextures.clear();
}

} // namespace pano
