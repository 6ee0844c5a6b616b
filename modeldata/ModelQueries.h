#pragma once
// The index pool and the small queries over the model that reader, writer, pages and 3D build share.
#include "modeldata/ModelRecord.h"

int FindPointBySpecialFunction(const ModelRecord& m, int code);
bool IsPointUsed(const ModelRecord& m, int point);
// Uses by drawn groups (types 0, 1, 2, 3, 6) and by groups the 3D build skips (9 to 13).
void CountPointUses(const ModelRecord& m, int point, int* drawn, int* skipped);
int FindPickedPoint(const ModelRecord& m, int pick);
int GroupIndexOf(const ModelRecord& m, const ModelGroup* group);
// Moves the group's pool blocks to the end of the used pool (the fill count stays).
void RemoveGroupFromPool(ModelRecord& m, ModelGroup& group);
inline void MoveGroupToPoolEnd(ModelRecord& m, ModelGroup& group) {
    RemoveGroupFromPool(m, group);
}
// Every group pointer above `position` moves down by n ints.
void ShiftPoolPointers(ModelRecord& m, int position, int n);
// Every group that takes its texture from `source` (a view's code, or an object texture's slot + 1) loses
// it, with its texture coordinates.
void RemoveTextureSource(ModelRecord& m, int source);
// Whether a group takes its texture from the multi-view drawing (the model file's texture 0 then).
bool UsesMainTexture(const ModelRecord& m);
// The object textures a model file holds beside the drawing's region, as the model is now.
int ObjectTextureRoom(const ModelRecord& m);
// A group is to take its texture from `source`: false, with the message naming the count and the most, when
// the model file could then not hold all the model's textures (the drawing's region as well as 250 object
// textures).
bool TextureSourceFits(const ModelRecord& m, int source);
// Widens the main-texture region to hold (u, v) given in 1/50 pixel.
void TrackTexelBounds(ModelRecord& m, int u, int v);
// What the texture coordinates of an object texture are divided by, so that this extent spans its whole
// picture: an embedded texture's padded size (its texel extents), or a TEXMAX size (its width and height,
// one more than its texel extents).
int DrawnTextureExtent(const ModelTexture& t, bool uAxis);

// Small model questions of the pages that the model files need.
int CountUsedRotors(const ModelRecord& m);
int FindFreeRotor(const ModelRecord& m);
int FindObjectOfGroup(const ModelRecord& m, int group);
// The unit normal of a face from its first three corners.
Vector3 GetFaceNormal(const ModelRecord& m, const ModelGroup& face);
// The corner (or tube point) k of a group as the file lists it; the pool stores the list last first.
int GroupCorner(const ModelRecord& m, const ModelGroup& g, int k);
int GroupCornerCount(const ModelGroup& g);

// Calls f with a reference to each point index a group holds (tube and face corners, cylinder ends, the
// wheel's centre); const or not as the model is.
template <class Model, class Group, class F> void ForEachGroupPoint(Model& m, Group& g, F&& f) {
    switch (g.GroupType) {
    case GROUP_TUBE:
        for (int k = 0; k < g.g.y.count; ++k)
            f(m.pool.data[g.g.y.points.Index() + k]);
        break;
    case GROUP_FACE:
    case GROUP_THICK_FACE:
        for (int k = 0; k < g.g.f.count; ++k)
            f(m.pool.data[g.g.f.corners.Index() + k]);
        break;
    case GROUP_CYLINDER:
        f(g.g.c.end1);
        f(g.g.c.end2);
        break;
    case GROUP_WHEEL:
        f(m.pool.data[g.g.w.block.Index() + 3]);
        break;
    default:
        break;
    }
}
