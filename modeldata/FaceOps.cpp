/*
 * Edits faces, both thin ones and thick ones, in the model record. A face keeps its corner indices
 * and texture coordinates in blocks of the shared pool. ReadFace copies those blocks into a
 * FaceBlocks. The caller edits the copy. WriteFace then writes it back at the end of the pool, in
 * the layout the front and back flags ask for. Each public operation changes the record inside a
 * ModelEdit and ends with Commit, CommitMerged or Keep. It returns false, or -1, when the group is
 * not a face or there is no room.
 */
#include "modeldata/FaceOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "modeldata/ModText.h"
#include "modeldata/ModelEdit.h"
#include "modeldata/ModelElements.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ModelServices.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/ObjectOps.h"
#include "platform/base/Numbers.h"

using namespace ModelBox;

namespace {

// A face's pool blocks in the order the user sees the corners: the stored order, in which the
// corners were clicked. The writer puts them into the file from the last to the first, which is
// the order that makes a face clicked clockwise face the viewer.
struct FaceBlocks {
    // Each texture block holds one value per corner. backU and backV are used only when both front
    // and back are set.
    std::vector<int> corners, u, v, backU, backV;
    bool front = false, back = false;
};

// Thin faces keep their texture source in g.f.texture and thick ones in g.b.frontTexture. Both
// also need their u and v pool references set.
bool HasFront(const ModelGroup& g) {
    const int source = g.GroupType == GROUP_FACE ? g.g.f.texture : g.g.b.frontTexture;
    return source != 0 && g.g.f.tu.IsSet() && g.g.f.tv.IsSet();
}

bool HasBack(const ModelGroup& g) {
    return g.GroupType == GROUP_THICK_FACE && g.g.b.backTexture != 0 && HasFront(g);
}

std::vector<int> ReadStored(const ModelRecord& m, int at, int n) {
    return std::vector<int>(m.pool.data + at, m.pool.data + at + n);
}

// The back blocks are read from 2n and 3n past tu. This follows WriteFace's layout, which puts tv
// at tu+n, then back u and back v.
FaceBlocks ReadFace(const ModelRecord& m, const ModelGroup& g) {
    FaceBlocks b;
    const int n = g.g.f.count;
    b.corners = ReadStored(m, g.g.f.corners.Index(), n);
    b.front = HasFront(g);
    b.back = HasBack(g);
    if (b.front) {
        b.u = ReadStored(m, g.g.f.tu.Index(), n);
        b.v = ReadStored(m, g.g.f.tv.Index(), n);
    }
    if (b.back) {
        b.backU = ReadStored(m, g.g.f.tu.Index() + 2 * n, n);
        b.backV = ReadStored(m, g.g.f.tu.Index() + 3 * n, n);
    }
    return b;
}

// Pads with zeros or cuts, so every texture block matches the corner count. Example: a corner
// added to a textured face gets u = v = 0.
void Fit(std::vector<int>& values, std::size_t n) {
    values.resize(n, 0);
}

// Copies with no bounds check. WriteFace checks the room before it calls this.
void PushStored(ModelRecord& m, const std::vector<int>& values) {
    std::copy(values.begin(), values.end(), m.pool.data + m.pool.count);
    m.pool.count += static_cast<int>(values.size());
}

// Rewrites the face's blocks at the end of the pool in the layout the flags ask for (the group's
// source fields still describe the old blocks). False, with the face unchanged, when the pool
// has no room for the new blocks.
bool WriteFace(ModelRecord& m, int group, FaceBlocks b) {
    // Takes the blocks by value, so the caller's copy is not changed when Fit pads it.
    ModelGroup& g = m.groups[group];
    const int n = static_cast<int>(b.corners.size());
    if (n < MIN_POLYECKEN || n > MAX_POLYECKEN) return false;
    const int old = GroupPoolLength(g);
    // Example: four corners with front and back textures need 4 * (1 + 2 + 2) = 20 pool values.
    // Back blocks are never stored without front blocks.
    const int need = n * (1 + (b.front ? 2 : 0) + (b.front && b.back ? 2 : 0));
    // The old blocks count as freed, because they are taken out before the new ones are written.
    if (m.pool.count - old + need > MODEL_POOL_SIZE) return false;
    if (old > 0) RemoveGroupFromPool(m, g);
    m.pool.count -= old;
    g.g.f.corners = PoolRef::At(m.pool.count);
    PushStored(m, b.corners);
    if (b.front) {
        // The back blocks are fitted even when they are not written. This does no harm, because b
        // is a local copy.
        for (auto* values : {&b.u, &b.v, &b.backU, &b.backV})
            Fit(*values, n);
        g.g.f.tu = PoolRef::At(m.pool.count);
        g.g.f.tv = PoolRef::At(m.pool.count + n);
        PushStored(m, b.u);
        PushStored(m, b.v);
        if (b.back) {
            PushStored(m, b.backU);
            PushStored(m, b.backV);
        }
    } else {
        // With no front texture, no texture block is kept. A later texture has to rewrite the face
        // to get blocks again.
        g.g.f.tu = g.g.f.tv = PoolRef::Null();
    }
    g.g.f.count = static_cast<std::uint8_t>(n);
    return true;
}

bool IsFace(const ModelRecord& m, int group) {
    return group >= 0 && group < m.groupCount && IsFaceType(m.groups[group].GroupType);
}

void ReportNoRoom() {
    Services().Message(61234, ModelText(61234, "Es können keine weiteren Flächen eingefügt werden."),
                       MB_OK | MB_ICONSTOP);
}

} // namespace

bool IsThinFace(const ModelRecord& m, int group) {
    return group >= 0 && group < m.groupCount && m.groups[group].GroupType == GROUP_FACE;
}

bool IsThickFace(const ModelRecord& m, int group) {
    return group >= 0 && group < m.groupCount && m.groups[group].GroupType == GROUP_THICK_FACE;
}

// Counts the face groups before the given group. Example: groups [tube, face, cylinder, thick
// face] give group 3 row 1.
int FaceRowOfGroup(const ModelRecord& m, int group) {
    if (!IsFace(m, group)) return -1;
    int row = 0;
    for (int i = 0; i < group; ++i)
        row += IsFaceType(m.groups[i].GroupType) ? 1 : 0;
    return row;
}

// The inverse of FaceRowOfGroup. row counts down with each face group and stops on the one where
// it reaches zero.
int FaceGroupOfRow(const ModelRecord& m, int row) {
    if (row < 0) return -1;
    for (int i = 0; i < m.groupCount; ++i)
        if (IsFaceType(m.groups[i].GroupType) && row-- == 0) return i;
    return -1;
}

std::vector<int> FaceCorners(const ModelRecord& m, int group) {
    if (!IsFace(m, group)) return {};
    const ModelGroup& g = m.groups[group];
    return ReadStored(m, g.g.f.corners.Index(), g.g.f.count);
}

// Each corner is written as ".index " with a trailing space. A negative or too-large count writes
// all corners. SetFaceCorners reads this format back.
std::string FaceCornerText(const ModelRecord& m, int group, int count) {
    std::string text;
    std::vector<int> corners = FaceCorners(m, group);
    if (count >= 0 && count < static_cast<int>(corners.size())) corners.resize(count);
    for (int c : corners)
        text += platform::FormatC(".%d ", c);
    return text;
}

// Needs at least three points, so a face has corners to choose from.
bool CanAddGroup(const ModelRecord& m) {
    return m.pointCount >= 3 && m.groupCount < MAX_MODEL_G && m.pool.count <= 19989;
}

int StartNewFace(EditorProject& app, const FacePageState& page, FaceDefinition& def) {
    ModelRecord& m = app.Model();
    // Three placeholder corners, plus three u and three v values when the page has a front
    // texture. This matches WriteFace's need for n = 3.
    const int need = page.frontSource != 0 ? 9 : 3;
    if (m.groupCount >= MAX_MODEL_G || m.pool.count + need > MODEL_POOL_SIZE) {
        ReportNoRoom();
        return -1;
    }
    ModelEdit edit(app);
    const int gi = m.groupCount++;
    ModelGroup& g = m.groups[gi];
    // The slot is cleared first, so GroupPoolLength sees no old blocks for WriteFace to take out.
    std::memset(static_cast<void*>(&g), 0, sizeof g);
    g.GroupType = GROUP_FACE;
    g.colour = static_cast<std::uint8_t>(page.colour);
    g.g.f.secondColour = COLOUR_NONE;
    FaceBlocks b;
    b.corners = {0, 0, 0};
    b.front = page.frontSource != 0;
    WriteFace(m, gi, b);
    // WriteFace does not touch the texture source, so it is set afterwards.
    g.g.f.texture = page.frontSource;
    def.group = gi;
    def.defined = 0;
    app.modified = 1;
    // Kept without an undo message. EndNewFace records step 61235 once the face has enough
    // corners.
    edit.Keep();
    return gi;
}

bool AddFacePoint(EditorProject& app, FaceDefinition& def, int point) {
    ModelRecord& m = app.Model();
    if (!def.Active() || !IsFace(m, def.group) || point < 0 || point >= m.pointCount) return false;
    FaceBlocks b = ReadFace(m, m.groups[def.group]);
    // Clicking the last corner again adds nothing.
    if (def.defined > 0 && point == b.corners[def.defined - 1]) return false;
    // Clicking the first corner again closes the face. It returns true without adding a corner.
    if (def.defined > 0 && point == b.corners[0]) return true;
    // Until the minimum is reached, the later slots repeat the first corner, so the stored face
    // stays complete. Example with a minimum of three: clicking 5 gives {5,5,5}, and then clicking
    // 8 gives {5,8,5}.
    if (def.defined < MIN_POLYECKEN) {
        b.corners[def.defined] = point;
        for (int k = def.defined + 1; k < MIN_POLYECKEN; ++k)
            b.corners[k] = b.corners[0];
    } else {
        b.corners.push_back(point);
    }
    ModelEdit edit(app);
    if (!WriteFace(m, def.group, b)) {
        Services().Message(
            mtext::FaceCornersFull,
            ModelText(mtext::FaceCornersFull,
                      "Für weitere Eckpunkte ist im Speicher der Flächendaten kein Platz mehr."),
            MB_OK | MB_ICONSTOP);
        return false;
    }
    ++def.defined;
    edit.Keep();
    // True tells the caller the face is full and the definition should end.
    return def.defined >= MAX_POLYECKEN;
}

bool EndNewFace(EditorProject& app, FaceDefinition& def) {
    if (!def.Active()) return false;
    const int group = def.group, defined = def.defined;
    // The definition is cleared before anything else, so it ends even when the group is no longer
    // a face.
    def = FaceDefinition{};
    ModelRecord& m = app.Model();
    if (!IsFace(m, group)) return false;
    // With two corners or fewer, the placeholder face is deleted instead of kept. The return value
    // says whether a face was kept.
    if (defined > 2) {
        RecordStep(app, 61235);
        return true;
    }
    ModelEdit edit(app);
    DeleteModelGroup(m, group);
    edit.Keep();
    return false;
}

bool SetFaceCorners(EditorProject& app, int group, const std::string& text) {
    ModelRecord& m = app.Model();
    if (!IsFace(m, group)) return false;
    std::string t = text;
    for (char& c : t)
        if (c == '.') c = ' ';
    // Dots become spaces and trailing non-digits are cut. So ".3 .7 .12 " parses to 3, 7 and 12.
    while (!t.empty() && !(t.back() >= '0' && t.back() <= '9'))
        t.pop_back();
    std::vector<int> corners;
    const char* cursor = t.c_str();
    while (*cursor == ' ')
        ++cursor;
    bool error = false;
    // Stops at the first bad or out-of-range index and keeps what came before it.
    while (*cursor && corners.size() < static_cast<std::size_t>(MAX_POLYECKEN)) {
        const int v = ParseInt(cursor, " ", error);
        if (error || v < 0 || v >= m.pointCount) break;
        corners.push_back(v);
        while (*cursor == ' ')
            ++cursor;
    }
    // Empty input becomes corner 0. Input that is too short is padded with its first corner up to
    // MIN_POLYECKEN.
    if (corners.empty()) corners.push_back(0);
    while (corners.size() < static_cast<std::size_t>(MIN_POLYECKEN))
        corners.push_back(corners[0]);
    FaceBlocks b = ReadFace(m, m.groups[group]);
    b.corners = corners;
    ModelEdit edit(app);
    if (!WriteFace(m, group, b)) return false;
    edit.Keep();
    return true;
}

namespace {

// The thickness change itself, on the record.
bool ApplyThickness(ModelRecord& m, int group, int millimetres, const FacePageState& page) {
    ModelGroup& g = m.groups[group];
    // The thickness is stored in metres. Example: 20 mm is stored as 0.02.
    if (g.GroupType == GROUP_THICK_FACE && millimetres != 0) {
        g.g.b.thickness = g.g.b.thicknessAsRead = static_cast<float>(millimetres) * 0.001f;
    } else if (g.GroupType == GROUP_THICK_FACE) {
        FaceBlocks b = ReadFace(m, g);
        const int front = g.g.b.frontTexture;
        b.back = false;
        if (!WriteFace(m, group, b)) return false;
        g.GroupType = GROUP_FACE;
        g.g.f.ratio = 0;
        g.g.f.texture = front;
        g.g.f.secondColour = COLOUR_NONE;
        std::memset(g.g.f.pad1, 0, sizeof g.g.f.pad1);
        g.g.f.unused[0] = 0;
    } else if (millimetres >= 1) {
        FaceBlocks b = ReadFace(m, g);
        // The texture source is read before the type and fields change, so it is carried into
        // frontTexture.
        const int source = g.g.f.texture;
        const int back = b.front ? page.backSource : 0;
        b.back = back != 0;
        if (!WriteFace(m, group, b)) return false;
        g.GroupType = GROUP_THICK_FACE;
        g.g.b.thickness = g.g.b.thicknessAsRead = static_cast<float>(millimetres) * 0.001f;
        g.g.b.frontTexture = source;
        g.g.b.backTexture = back;
    }
    // thicknessAsRead divides out the owning object's mean scale. Example: 0.02 m at a mean scale
    // of 2 gives 0.01.
    if (g.GroupType == GROUP_THICK_FACE) {
        const int object = FindObjectOfGroup(m, group);
        const float mean = GetMeanScale(m, object);
        if (object >= 0 && mean > 1e-6f) g.g.b.thicknessAsRead = g.g.b.thickness / mean;
    }
    return true;
}

} // namespace

bool SetFaceThickness(EditorProject& app, int group, int millimetres, const FacePageState& page) {
    ModelRecord& m = app.Model();
    if (!IsFace(m, group) || millimetres < 0 || millimetres > 100000) return false;
    ModelEdit edit(app);
    if (!ApplyThickness(m, group, millimetres, page)) return false;
    edit.Keep();
    return true;
}

bool SpinFaceThickness(EditorProject& app, int group, int delta, const FacePageState& page) {
    ModelRecord& m = app.Model();
    if (!IsFace(m, group)) return false;
    const ModelGroup& g = m.groups[group];
    // A positive delta makes the face thinner, by millimetres. Example: 5 mm with a delta of -2
    // gives 7 mm. The clamp to 100 m matches SetFaceThickness's limit of 100000 mm.
    float t = (g.GroupType == GROUP_THICK_FACE ? g.g.b.thickness : 0.0f) - 0.001f * static_cast<float>(delta);
    Clamp(&t, 0.0f, 100.0f);
    ModelEdit edit(app);
    if (!ApplyThickness(m, group, static_cast<int>(std::floor(t * 1000.0f + 0.5f)), page)) return false;
    // Uses CommitMerged rather than Commit.
    edit.CommitMerged(61229);
    return true;
}

bool SetFrontTexture(EditorProject& app, int group, int source, FacePageState& page,
                     const FaceViewColours& views) {
    ModelRecord& m = app.Model();
    if (!IsFace(m, group) || source < 0) return false; // "Objekttextur" (-1) changes nothing
    if (!TextureSourceFits(m, source)) return false;
    ModelEdit edit(app);
    ModelGroup& g = m.groups[group];
    FaceBlocks b = ReadFace(m, g);
    const bool had = g.GroupType == GROUP_FACE ? g.g.f.texture != 0 : g.g.b.frontTexture != 0;
    // The blocks are rewritten only when the face gains or loses a texture. Either change also
    // drops the back blocks. Switching between two textures keeps the coordinates.
    if (had != (source != 0)) {
        b.front = source != 0;
        b.back = false;
        if (!WriteFace(m, group, b)) return false;
    }
    if (g.GroupType == GROUP_FACE) {
        g.g.f.texture = source;
    } else {
        g.g.b.frontTexture = source;
        if (source == 0) g.g.b.backTexture = 0;
    }
    page.frontSource = source;
    // The face and the page take the colour the views give for this source, but only when it is a
    // valid colour index.
    if (views.colourOf) {
        const int colour = views.colourOf(source);
        if (colour >= 0 && colour < m.colourCount) {
            g.colour = static_cast<std::uint8_t>(colour);
            page.colour = colour;
        }
    }
    edit.Commit(61226);
    return true;
}

bool SetBackTexture(EditorProject& app, int group, int source, FacePageState& page) {
    ModelRecord& m = app.Model();
    if (!IsThickFace(m, group) || source < 0) return false;
    ModelGroup& g = m.groups[group];
    // Back blocks sit after the front blocks, so a back texture needs a front one.
    if (!HasFront(g)) return false; // a back texture only with a front texture
    if (!TextureSourceFits(m, source)) return false;
    ModelEdit edit(app);
    if ((g.g.b.backTexture != 0) != (source != 0)) {
        FaceBlocks b = ReadFace(m, g);
        b.back = source != 0;
        if (!WriteFace(m, group, b)) return false;
    }
    g.g.b.backTexture = source;
    page.backSource = source;
    edit.Commit(61226);
    return true;
}

bool SetFaceColour(EditorProject& app, int group, int colour, FacePageState& page,
                   const FaceViewColours& views) {
    ModelRecord& m = app.Model();
    if (!IsFace(m, group) || colour < 0 || colour >= m.colourCount || colour >= MODEL_MAX_COLOURS)
        return false;
    ModelEdit edit(app);
    ModelGroup& g = m.groups[group];
    g.colour = static_cast<std::uint8_t>(colour);
    page.colour = colour;
    // Also gives the new colour to the texture source the views link to a colour.
    const int source = g.GroupType == GROUP_FACE ? g.g.f.texture : g.g.b.frontTexture;
    if (views.setColourOf && views.colourOf && views.colourOf(source) >= 0) views.setColourOf(source, colour);
    edit.Commit(61227);
    return true;
}

bool ReverseOrientation(EditorProject& app, int group) {
    ModelRecord& m = app.Model();
    if (!IsFace(m, group)) return false;
    FaceBlocks b = ReadFace(m, m.groups[group]);
    // All blocks are reversed together, so each corner keeps its texture coordinates. Because the
    // writer puts the corners out in reverse, reversing them flips which way the face looks.
    for (auto* values : {&b.corners, &b.u, &b.v, &b.backU, &b.backV})
        std::reverse(values->begin(), values->end());
    ModelEdit edit(app);
    if (!WriteFace(m, group, b)) return false;
    edit.Commit(61230);
    return true;
}

bool ShiftCorners(EditorProject& app, int group) {
    ModelRecord& m = app.Model();
    if (!IsThinFace(m, group)) return false;
    ModelGroup& g = m.groups[group];
    const int n = g.g.f.count;
    std::vector<int> corners = ReadStored(m, g.g.f.corners.Index(), n);
    // Example: {a,b,c,d} becomes {b,c,d,a}. This is done in place because the length stays the
    // same. The texture blocks are left as they are, so the coordinates move one corner along.
    std::rotate(corners.begin(), corners.begin() + 1, corners.end());
    ModelEdit edit(app);
    std::copy(corners.begin(), corners.end(), m.pool.data + g.g.f.corners.Index());
    edit.CommitMerged(61232);
    return true;
}

int FindReverseFace(const ModelRecord& m, int group) {
    if (!IsThinFace(m, group)) return -1;
    const std::vector<int> a = FaceCorners(m, group);
    const int n = static_cast<int>(a.size());
    for (int h = 0; h < m.groupCount; ++h) {
        if (h == group || !IsThinFace(m, h) || m.groups[h].g.f.count != n) continue;
        const std::vector<int> b = FaceCorners(m, h);
        for (int s = 0; s < n; ++s) {
            bool all = true;
            // Matches a face whose corners are this face's corners reversed, starting at any
            // corner. Example: {1,2,3,4} matches {2,1,4,3} at s = 2.
            for (int k = 0; k < n && all; ++k)
                all = b[(s + k) % n] == a[n - 1 - k];
            if (all) return h;
        }
    }
    return -1;
}

int InsertBackFace(EditorProject& app, int group, const FacePageState& page, bool* existed) {
    ModelRecord& m = app.Model();
    if (existed) *existed = false;
    if (!IsThinFace(m, group) || m.groupCount >= MAX_MODEL_G) return -1;
    const int found = FindReverseFace(m, group);
    // An existing reverse face is returned instead of a new one, and *existed is set to true.
    if (found >= 0) {
        if (existed) *existed = true;
        return found;
    }
    const ModelGroup src = m.groups[group];
    const int n = src.g.f.count;
    // n corners, plus 2n texture values when the page has a front texture.
    if (m.pool.count + n * (page.frontSource != 0 ? 3 : 1) > MODEL_POOL_SIZE) {
        ReportNoRoom();
        return -1;
    }
    ModelEdit edit(app);
    const int gi = m.groupCount++;
    ModelGroup& g = m.groups[gi];
    std::memset(static_cast<void*>(&g), 0, sizeof g);
    g.GroupType = GROUP_FACE;
    // The colour and texture come from the page. The ratio and second colour come from the source
    // face.
    g.colour = static_cast<std::uint8_t>(page.colour);
    g.g.f.ratio = src.g.f.ratio;
    g.g.f.secondColour = src.g.f.secondColour;
    FaceBlocks b;
    b.corners = FaceCorners(m, group);
    std::reverse(b.corners.begin(), b.corners.end());
    b.front = page.frontSource != 0;
    WriteFace(m, gi, b);
    g.g.f.texture = page.frontSource;
    edit.Commit(61233);
    return gi;
}

int DeleteFace(EditorProject& app, int group) {
    ModelRecord& m = app.Model();
    if (!IsFace(m, group)) return -1;
    const int row = FaceRowOfGroup(m, group);
    ModelEdit edit(app);
    DeleteModelGroup(m, group);
    Services().UpdateAllPages();
    edit.Commit(61231);
    int rows = 0;
    for (int i = 0; i < m.groupCount; ++i)
        rows += IsFaceType(m.groups[i].GroupType) ? 1 : 0;
    if (rows == 0) return -1;
    // Returns the row to select next: the same row, or the last row when the last face was
    // deleted. Example: deleting row 3 of four faces leaves row 2. It returns -1 when no face is
    // left.
    return std::min(row, rows - 1);
}
