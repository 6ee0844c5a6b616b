/*
 * Answers questions about the model record and edits its index pool, where tubes, faces, thick
 * faces and wheels keep corner lists, texture coordinate lists and wheel blocks through PoolRef
 * offsets. RemoveGroupFromPool moves one group's blocks to the top of the used pool and closes the
 * gaps with ShiftPoolPointers. RemoveTextureSource relies on that order: it cuts texture lists off
 * by lowering the pool's count. The point queries walk groups through ForGroupPoints, which takes
 * the kind apart from the stored type, so a skipped group can be read as the kind it hides. The
 * texture checks count the multi-view drawing as one more texture beside the object textures.
 */
#include "modeldata/ModelQueries.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "modeldata/ModelServices.h"
#include "modeldata/ModelTexts.h"

// Finds the first point in index order whose SpecialFunction equals code, or gives -1; later
// points with the same code are never found.
int FindPointBySpecialFunction(const ModelRecord& m, int code) {
    for (int i = 0; i < m.pointCount; ++i)
        if (m.points[i].SpecialFunction == code) return i;
    return -1;
}

namespace {

const int* PoolAt(const ModelRecord& m, PoolRef r) {
    return m.pool.data + r.Index();
}

// Calls f(point) for every point a group uses as corner, tube point, cylinder end or wheel centre.
template <class F> void ForGroupPoints(const ModelRecord& m, const ModelGroup& g, int kind, F f) {
    // kind is given apart from g.GroupType so that a skipped group (types 9 to 13) can be read as
    // its drawn kind; any other kind, 7 for example, calls f never.
    switch (kind) {
    case GROUP_TUBE:
        for (int k = 0; k < g.g.y.count; ++k)
            f(PoolAt(m, g.g.y.points)[k]);
        break;
    case GROUP_FACE:
    case GROUP_THICK_FACE:
        for (int k = 0; k < g.g.f.count; ++k)
            f(PoolAt(m, g.g.f.corners)[k]);
        break;
    case GROUP_CYLINDER:
        f(g.g.c.end1);
        f(g.g.c.end2);
        break;
    case GROUP_WHEEL:
        f(PoolAt(m, g.g.w.block)[3]);
        break;
    default:
        break;
    }
}

} // namespace

// A thick face's count is read through the face member of the union, because both layouts keep
// count at the same offset after the three pool references. Cylinders and wheels give 0, so
// GroupCorner and GetFaceNormal find no corners for them.
int GroupCornerCount(const ModelGroup& g) {
    switch (g.GroupType) {
    case GROUP_TUBE:
        return g.g.y.count;
    case GROUP_FACE:
    case GROUP_THICK_FACE:
        return g.g.f.count;
    default:
        return 0;
    }
}

int GroupCorner(const ModelRecord& m, const ModelGroup& g, int k) {
    int n = GroupCornerCount(g);
    PoolRef list = g.GroupType == GROUP_TUBE ? g.g.y.points : g.g.f.corners;
    // File corner k sits n - 1 - k ints into the block: with n = 4, k = 0 reads the fourth stored
    // int and k = 3 reads the first.
    return m.pool.data[list.Index() + n - 1 - k];
}

// True when any point takes it as its reference, when a group of type 0, 1, 2, 3 or 6 holds it, or
// when a rudder with a trailing point (0 or more) has it as hinge or trailing point. Skipped
// groups and groups of other types add nothing.
bool IsPointUsed(const ModelRecord& m, int point) {
    for (int i = 0; i < m.pointCount; ++i)
        if (m.points[i].reference == point) return true;
    for (int i = 0; i < m.groupCount; ++i) {
        bool used = false;
        ForGroupPoints(m, m.groups[i], m.groups[i].GroupType, [&](int p) { used = used || p == point; });
        if (used) return true;
    }
    for (const ModelRudder& r : m.rudders)
        if (r.trailing >= 0 && (r.hinge1 == point || r.hinge2 == point || r.trailing == point)) return true;
    return false;
}

void CountPointUses(const ModelRecord& m, int point, int* drawn, int* skipped) {
    *drawn = *skipped = 0;
    // The loop stops once both counts are above zero, so the counts can fall short of the totals;
    // only zero against nonzero is certain.
    for (int i = 0; i < m.groupCount && !(*drawn > 0 && *skipped > 0); ++i) {
        const ModelGroup& g = m.groups[i];
        int type = g.GroupType;
        int* counter = drawn;
        if (type >= GROUP_SKIPPED_FIRST && type <= GROUP_SKIPPED_LAST) {
            counter = skipped;
            // Maps skipped types back: 9 to 12 become 0 to 3 (tube, face, thick face, cylinder),
            // and 13 becomes the wheel, 6.
            type = type == GROUP_SKIPPED_LAST ? GROUP_WHEEL : type - GROUP_SKIPPED_FIRST;
        } else if (type > GROUP_WHEEL || type == 4 || type == 5) {
            // Types 4, 5, 7, 8 and those above 13 go into neither count.
            continue;
        }
        ForGroupPoints(m, g, type, [&](int p) {
            if (p == point) ++*counter;
        });
    }
}

int FindPickedPoint(const ModelRecord& m, int pick) {
    // Each point's marker takes two pick numbers, p and p + 1. The first point in index order
    // whose pair holds pick is returned.
    for (int i = 0; i < m.pointCount; ++i) {
        int p = m.points[i].pickIndex;
        if (p >= 0 && (p == pick || p + 1 == pick)) return i; // a point without marker is never picked
    }
    return -1;
}

int GroupIndexOf(const ModelRecord& m, const ModelGroup* group) {
    // A pointer below groups, or at or past groups + groupCount, gives -1, so a slot beyond the
    // used groups does not count as a group.
    if (group < m.groups || group >= m.groups + m.groupCount) return -1;
    return static_cast<int>(group - m.groups);
}

void ShiftPoolPointers(ModelRecord& m, int position, int n) {
    auto shift = [&](PoolRef& r) {
        // Only references strictly above position move. In RemoveGroupFromPool the block that
        // starts at position is the one being cut, and its group's references are set anew
        // afterwards. Lowering raw by n lowers the index by n, since raw is the index + 1.
        if (r.IsSet() && r.Index() > position) r.raw -= n;
    };
    for (int i = 0; i < m.groupCount; ++i) {
        ModelGroup& g = m.groups[i];
        switch (g.GroupType) {
        case GROUP_TUBE:
            shift(g.g.y.points);
            break;
        // A thick face shares this branch, because its corners, tu and tv sit at the same offsets
        // of the union as a face's.
        case GROUP_FACE:
        case GROUP_THICK_FACE:
            // Each pointer by itself: a face's texture blocks need not lie next to its corners.
            shift(g.g.f.corners);
            shift(g.g.f.tu);
            shift(g.g.f.tv);
            break;
        case GROUP_WHEEL:
            shift(g.g.w.block);
            break;
        default:
            break;
        }
    }
}

// Returns at once for an empty pool and for groups without pool blocks (cylinders and other
// types). Each block is copied out first, because closing the gaps overwrites it.
void RemoveGroupFromPool(ModelRecord& m, ModelGroup& g) {
    if (m.pool.count <= 0) return;
    struct Block {
        int start, length;
        std::vector<int> data;
    };
    std::vector<Block> blocks;
    auto save = [&](PoolRef r, int length) {
        Block b{r.Index(), length, {}};
        b.data.assign(m.pool.data + b.start, m.pool.data + b.start + length);
        blocks.push_back(std::move(b));
    };
    int n = 0;
    switch (g.GroupType) {
    case GROUP_TUBE:
        n = g.g.y.count;
        save(g.g.y.points, n);
        break;
    case GROUP_FACE:
        n = g.g.f.count;
        save(g.g.f.corners, n);
        // A face's texture lists are two blocks of n ints. They are saved only when it has a
        // texture and both references are set; otherwise only its corners move.
        if (g.g.f.texture && g.g.f.tu.IsSet() && g.g.f.tv.IsSet()) {
            save(g.g.f.tu, n);
            save(g.g.f.tv, n);
        }
        break;
    case GROUP_THICK_FACE:
        n = g.g.b.count;
        save(g.g.b.corners, n);
        // A thick face's texture ints are one block: tu and tv for the front (2n), plus two more
        // lists for a back texture (4n). tv is not saved apart, because it is found again as tu +
        // n.
        if (g.g.b.frontTexture && g.g.b.tu.IsSet()) save(g.g.b.tu, g.g.b.backTexture ? 4 * n : 2 * n);
        break;
    case GROUP_WHEEL:
        save(g.g.w.block, 10);
        break;
    default:
        return;
    }
    // Close the gaps from the highest block down, so the lower positions stay valid.
    std::vector<const Block*> order;
    for (const Block& b : blocks)
        order.push_back(&b);
    // Sorts by descending start. Each memmove then shifts only the ints above the block being
    // closed, so the lower blocks still to be closed keep their saved starts.
    std::sort(order.begin(), order.end(), [](const Block* a, const Block* b) { return a->start > b->start; });
    for (const Block* b : order) {
        // References are shifted before the ints move. This group's own references above the gap
        // shift as well, but they are replaced below.
        ShiftPoolPointers(m, b->start, b->length);
        std::memmove(m.pool.data + b->start, m.pool.data + b->start + b->length,
                     sizeof(int) * (m.pool.count - b->start - b->length));
    }
    int total = 0;
    for (const Block& b : blocks)
        total += b.length;
    // The saved blocks go back into the top total ints in their saved order, so the fill count
    // stays. Example: with count 20 and a face's three corners at 4, ints 7 to 19 move to 4 to 16,
    // references above 4 drop by 3, and the corners come back at 17 to 19.
    int at = m.pool.count - total;
    auto put = [&](const Block& b) {
        std::memcpy(m.pool.data + at, b.data.data(), sizeof(int) * b.length);
        PoolRef r = PoolRef::At(at);
        at += b.length;
        return r;
    };
    switch (g.GroupType) {
    case GROUP_TUBE:
        g.g.y.points = put(blocks[0]);
        break;
    case GROUP_FACE:
        g.g.f.corners = put(blocks[0]);
        // blocks.size() is 3 only when the texture lists were saved above.
        if (blocks.size() == 3) {
            g.g.f.tu = put(blocks[1]);
            g.g.f.tv = put(blocks[2]);
        }
        break;
    case GROUP_THICK_FACE:
        g.g.b.corners = put(blocks[0]);
        if (blocks.size() == 2) {
            g.g.b.tu = put(blocks[1]);
            g.g.b.tv = PoolRef::At(g.g.b.tu.Index() + n);
        }
        break;
    case GROUP_WHEEL: {
        Block b = blocks[0];
        // The reinserted block keeps only ints 3 and 7 to 9; the other six are set to -1.
        for (int k : {0, 1, 2, 4, 5, 6})
            b.data[k] = -1;
        g.g.w.block = put(b);
        break;
    }
    default:
        break;
    }
}

void TrackTexelBounds(ModelRecord& m, int u, int v) {
    // Rounds 1/50 pixel to whole pixels: u = 1234 gives 24.68 + 0.5, truncated to 25. The cast
    // truncates toward zero, so u = -30 gives -0.1 and then 0.
    int pu = static_cast<int>(u * 0.02 + 0.5);
    int pv = static_cast<int>(v * 0.02 + 0.5);
    // After InitModel's reset (minimum 10000, maximum 0), the first pixel between 0 and 10000 sets
    // both ends.
    m.texMinU = std::min(m.texMinU, pu);
    m.texMinV = std::min(m.texMinV, pv);
    m.texMaxU = std::max(m.texMaxU, pu);
    m.texMaxV = std::max(m.texMaxV, pv);
}

int DrawnTextureExtent(const ModelTexture& t, bool uAxis) {
    // The result is at least 1, so a divisor built from it is never zero; a TEXMAX texture 256
    // wide with texelU 255 gives 256.
    return std::max({1, uAxis ? t.width : t.height, uAxis ? t.texelU : t.texelV});
}

int CountUsedRotors(const ModelRecord& m) {
    int n = 0;
    // Every slot is counted, so an unused slot between used ones does not end the count.
    for (const ModelRotor& r : m.rotors)
        n += r.inUse ? 1 : 0;
    return n;
}

int FindFreeRotor(const ModelRecord& m) {
    for (int i = 0; i < MODEL_ROTORS; ++i)
        if (!m.rotors[i].inUse) return i;
    return -1;
}

int FindObjectOfGroup(const ModelRecord& m, int group) {
    // The first object whose group range holds group wins. objectCount is capped at the table's
    // size.
    for (int i = 0; i < m.objectCount && i < MODEL_MAX_OBJECTS; ++i) {
        const ModelObject& o = m.objects[i];
        if (group >= o.firstGroup && group < o.firstGroup + o.groupCount) return i;
    }
    return -1;
}

Vector3 GetFaceNormal(const ModelRecord& m, const ModelGroup& face) {
    Vector3 n{0, 0, 0};
    // Fewer than three corners gives the zero vector; cylinders and wheels always do.
    if (GroupCornerCount(face) < 3) return n;
    // The first three stored corners; a tube keeps its point list elsewhere in the group.
    const PoolRef list = face.GroupType == GROUP_TUBE ? face.g.y.points : face.g.f.corners;
    // The first three stored ints are the file's last three corners, because the pool keeps the
    // list reversed.
    const int* c = m.pool.data + list.Index();
    Vector3 p[3];
    for (int k = 0; k < 3; ++k)
        p[k] = {m.points[c[k]].x, m.points[c[k]].y, m.points[c[k]].z};
    TriangleNormal(&n, &p[0], &p[1], &p[2]);
    return n;
}

void RemoveTextureSource(ModelRecord& m, int source) {
    for (int gi = 0; gi < m.groupCount; ++gi) {
        ModelGroup& g = m.groups[gi];
        if (g.GroupType == GROUP_FACE && g.g.f.texture == source) {
            const int n = g.g.f.count;
            if (g.g.f.tu.IsSet() && g.g.f.tv.IsSet()) {
                // The face's blocks go to the pool's end first, so the cut takes only its own lists.
                MoveGroupToPoolEnd(m, g);
                // The blocks come back in the order corners, tu, tv. The last 2n ints are
                // therefore the two lists, and the corners stay as the last n.
                m.pool.count -= 2 * n;
            }
            g.g.f.tu = g.g.f.tv = PoolRef::Null();
            g.g.f.texture = 0;
        } else if (g.GroupType == GROUP_THICK_FACE &&
                   (g.g.b.frontTexture == source || g.g.b.backTexture == source)) {
            const int n = g.g.b.count;
            // A thick face holds texture lists only while it has a front texture. held is 4n with
            // a back texture, 2n without one, and 0 without lists.
            const bool lists = g.g.b.frontTexture != 0 && g.g.b.tu.IsSet();
            const int held = lists ? (g.g.b.backTexture ? 4 : 2) * n : 0;
            // Removing the front removes the back texture too, since the back's lists lie inside
            // the front's block.
            if (g.g.b.frontTexture == source) {
                if (held > 0) {
                    MoveGroupToPoolEnd(m, g);
                    m.pool.count -= held;
                }
                g.g.b.tu = g.g.b.tv = PoolRef::Null();
                g.g.b.frontTexture = 0;
                g.g.b.backTexture = 0;
            } else {
                // Back alone: its two lists are the last of the face's texture block.
                if (held == 4 * n) {
                    MoveGroupToPoolEnd(m, g);
                    m.pool.count -= 2 * n;
                }
                // Without back lists (held 0 or 2n), only the code is cleared.
                g.g.b.backTexture = 0;
            }
        } else if (g.GroupType == GROUP_WHEEL && g.g.w.texture == source) {
            // The wheel block keeps its texture centre and radius; only the source is cleared.
            g.g.w.texture = 0;
        }
    }
}

bool UsesMainTexture(const ModelRecord& m) {
    for (int i = 0; i < m.groupCount; ++i) {
        const ModelGroup& g = m.groups[i];
        if ((g.GroupType == GROUP_FACE && HasMainTexture(g.g.f.texture)) ||
            (g.GroupType == GROUP_THICK_FACE &&
             (HasMainTexture(g.g.b.frontTexture) || HasMainTexture(g.g.b.backTexture))) ||
            (g.GroupType == GROUP_WHEEL && HasMainTexture(g.g.w.texture)))
            return true;
    }
    return false;
}

int ObjectTextureRoom(const ModelRecord& m) {
    return MODEL_MAX_TEXTURES - (UsesMainTexture(m) ? 1 : 0);
}

bool TextureSourceFits(const ModelRecord& m, int source) {
    // True when source is an object texture, when there is room for one more texture, or when the
    // drawing already counts as one. Example: 250 object textures and no group on the drawing
    // would make 251, so the message names 251 and 250 and the answer is false.
    if (!HasMainTexture(source) || m.textureCount < MODEL_MAX_TEXTURES || UsesMainTexture(m)) return true;
    Services().Message(mtext::MainTextureNoRoom,
                       FormatModelText(mtext::MainTextureNoRoom,
                                       "Mit der Mehrseitenansicht hielte das Modell %d Texturen; eine "
                                       "Modelldatei kann höchstens %d halten.\r\nNehmen Sie zuerst eine "
                                       "Objekttextur von allen Flächen, die sie tragen.",
                                       m.textureCount + 1, MODEL_MAX_TEXTURES),
                       ModelBox::MB_OK | ModelBox::MB_ICONSTOP);
    return false;
}
