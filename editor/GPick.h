#pragma once
// The 3D view's pick index: which model group and which texture produced a mesh group.
#include <vector>

#include "platform/rm/Rm.h"

struct ModelRecord;

struct PickGroupEntry {
    int groupId = -1;
    platform::rm::RmMesh* visual = nullptr;
    int firstFace = 0;
    int lastFace = 0;
    int modelGroup = -1;
};

struct PickTextureEntry {
    int groupId = -1;
    platform::rm::RmMesh* visual = nullptr;
    platform::rm::RmTexture* texture = nullptr;
};

class CGPick {
  public:
    static constexpr int kMaxGroups = 4400;
    static constexpr int kMaxTextures = 2200;

    virtual ~CGPick() = default;
    void Clear() { groupCount = textureCount = 0; }
    // The index of the new entry; -1 once the index is full (reported by the build).
    int AddGroup(const PickGroupEntry& e);
    int AddTexture(const PickTextureEntry& e);
    // The model group of the first entry whose visual and group id match and whose face range holds
    // the face (compared unsigned); -1 when none.
    int FindGroup(const platform::rm::RmMesh* visual, int groupId, int face) const;
    // 0 for the multi-view bitmap's texture, j + 1 for object texture j, -1 when none matches.
    int FindTexture(const platform::rm::RmMesh* visual, int groupId, const ModelRecord& m) const;

    PickGroupEntry groups[kMaxGroups];
    int groupCount = 0;
    PickTextureEntry textures[kMaxTextures];
    int textureCount = 0;
};
