/*
 * Holds two fixed-size tables that the 3D view's build fills and picking searches: one maps a mesh
 * group and face range to a model group, the other maps a mesh group to a texture. Entries are
 * appended in order until a table is full, and lookups scan linearly so the first match wins.
 */
#include "editor/GPick.h"

#include "modeldata/ModelRecord.h"

int CGPick::AddGroup(const PickGroupEntry& e) {
    // When the table is full, -1 is returned and the entry is dropped.
    if (groupCount >= kMaxGroups) return -1;
    groups[groupCount] = e;
    return groupCount++;
}

int CGPick::AddTexture(const PickTextureEntry& e) {
    if (textureCount >= kMaxTextures) return -1;
    textures[textureCount] = e;
    return textureCount++;
}

int CGPick::FindGroup(const platform::rm::RmMesh* visual, int groupId, int face) const {
    for (int i = 0; i < groupCount; ++i) {
        const PickGroupEntry& e = groups[i];
        // Comparing as unsigned turns a negative face into a very large number, so face -1 fails
        // every range whose last face is not negative.
        if (e.visual == visual && e.groupId == groupId &&
            static_cast<unsigned>(e.firstFace) <= static_cast<unsigned>(face) &&
            static_cast<unsigned>(face) <= static_cast<unsigned>(e.lastFace))
            return e.modelGroup;
    }
    return -1;
}

int CGPick::FindTexture(const platform::rm::RmMesh* visual, int groupId, const ModelRecord& m) const {
    for (int i = 0; i < textureCount; ++i) {
        const PickTextureEntry& e = textures[i];
        if (e.visual != visual || e.groupId != groupId) continue;
        // The bitmap texture is checked before the object textures, so a texture used by both
        // gives 0; entries with a null texture never match.
        if (e.texture && e.texture == m.bitmapTexture) return 0;
        for (int j = 0; j < m.textureCount; ++j)
            if (e.texture && e.texture == m.textures[j].texture) return j + 1;
    }
    return -1;
}
