#pragma once
// What the simulator's mesh build makes of a model: every engine vertex (each with its link from a
// model point) and every group record that ties vertices to a mesh. The simulator's record holds
// 10250 vertices, 10250 links and 3000 group records; a model needing more cannot be flown. The
// simulator's reader counts before it builds, the editor's export before it writes a file, both
// with this one count of the build's rules.
#include <array>
#include <vector>

inline constexpr int SIM_MESH_MAX_VERTICES = 10250;
inline constexpr int SIM_MESH_MAX_LINKS = 10250;
inline constexpr int SIM_MESH_MAX_GROUP_INFOS = 3000;

// The size a texture of `size` texels is padded to in the simulator (the divisor of its coordinates).
inline int PaddedTextureSize(int size) {
    int p = 1;
    while (p < size && p < (1 << 20))
        p <<= 1;
    return p;
}

struct SimMeshPoint {
    float x = 0, y = 0, z = 0;
    // The frame the point names for the groups it belongs to: -1 none, 0 the model's own frame,
    // any other value one moving part's frame. A group lies in the frame its last naming point names.
    int frame = -1;
};

enum SimMeshGroupType : int {
    SIM_MESH_TUBE = 0,
    SIM_MESH_FACE = 1,
    SIM_MESH_THICK_FACE = 2,
    SIM_MESH_CYLINDER = 3,
    SIM_MESH_WHEEL = 6, // any other type builds nothing
};

struct SimMeshGroup {
    int type = SIM_MESH_FACE;
    int count = 0; // corners of a face, points of a tube
    // Corners or tube points in the simulator's stored order; a cylinder's ends in 0 and 1.
    std::array<int, 15> points{};
    // A face's texture coordinates in pixels, in the stored order (read when texSource > 0).
    std::array<float, 15> u{}, v{};
    int colour = 0;
    int secondColour = -1; // a face's second colour, -1 none
    float share = 0;       // of the second colour
    int texSource = 0;     // 0 none, k: texture k - 1
    int steps = 5;         // segments of a cylinder or tube
    int lid1 = -1, lid2 = -1;
};

struct SimMeshRounding {
    int first = 0, second = 0;
    bool rounded = false;
};

struct SimMeshInput {
    std::vector<SimMeshPoint> points;
    std::vector<SimMeshGroup> groups;             // in the simulator's group order
    std::vector<std::array<int, 2>> textureSizes; // padded width and height of texture k
    std::vector<SimMeshRounding> rounding;        // the first pair naming two groups counts
    float crease = -0.173648f;                    // cosine of the crease angle
    int edef = 0;                                 // default rounding of an edge without a pair
    float texelOffset = 0.5f;
};

struct SimMeshCount {
    int vertices = 0, links = 0, groupInfos = 0;
    enum Limit { None, Vertices, Links, GroupInfos } exceeded = None;
    // The group whose build first ran past a limit, in build order; -1 when everything fits or no
    // group is to blame.
    int failedGroup = -1;
};

// Counts what the build makes: the face batches (equal colour, frame and texture) with their shared
// corner vertices, two-colour faces, thick faces, cylinders, tubes and wheels.
SimMeshCount CountSimMesh(const SimMeshInput& in);
