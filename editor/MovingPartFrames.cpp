// The frames of the model's moving parts (gear legs, control surfaces, rotors), prepared before
// every scene build: one frame slot per reference point, each with a mesh of its own.
#include <algorithm>

#include "editor/Scene3D.h"
#include "modeldata/RudderOps.h"

using namespace platform::rm;

namespace {

// Masks over a point's SpecialFunction. The rotor bits also carry the rotor slot in bits 12 and 13
// and the visibility in bits 14 and 15, as read further down.
constexpr int kGearBits = 0x60;
constexpr int kRudderBits = 0x0F00;
constexpr int kRotorBits = 0xF000;

// A reference is usable only when it lies within the model's points and within the point array.
// Negative references fail here.
bool ValidPoint(const ModelRecord& m, int p) {
    return p >= 0 && p < m.pointCount && p < MAX_MODEL_P;
}

// The next free slot with a new mesh; -1 (reported once) when all 80 are taken.
int NewSlot(ModelRecord& m) {
    ModelMeshSet& ms = m.meshSet;
    if (ms.nextFreeSlot >= kFrameSlots) {
        ReportLimit(theScene.overSlots, "frame slots");
        return -1;
    }
    // Slot 0 is never handed out, because each build gives it to the root frame before asking for
    // slots.
    const int s = ms.nextFreeSlot++;
    ms.visuals[s] = new RmMesh;
    return s;
}

// A new frame hanging on the root frame, placed at the point's model position. It gets no
// orientation here.
RmFrame* NewFrameAt(const ModelRecord& m, int point) {
    auto* f = new RmFrame(sceneTarget.rootFrame);
    f->SetPosition(sceneTarget.rootFrame, D3D(PointPos(m, point)));
    return f;
}

} // namespace

void BuildMovingPartFrames(ModelRecord& m, float factor) {
    ModelMeshSet& ms = m.meshSet;
    // The overflow flags are cleared so that each build reports a full slot table again.
    theScene.overSlots = theScene.overUses = false;
    for (int k = 0; k < MODEL_RUDDERS; ++k)
        Pages().CheckRudder(m, k);
    theScene.vertexUse.clear();
    std::fill(std::begin(theScene.firstUse), std::end(theScene.firstUse), -1);
    // Every point starts out on slot 0, the root. A point with no special function also loses its
    // reference.
    for (int i = 0; i < m.pointCount; ++i) {
        ModelPoint& p = m.points[i];
        p.marker = -1;
        p.frameSlot = 0;
        if (p.SpecialFunction == 0) p.reference = REF_NONE;
    }
    // Slot 0 is the root frame with a fresh mesh of its own, so the first new slot is 1.
    ms.visuals[0] = new RmMesh;
    ms.frames[0] = sceneTarget.rootFrame;
    ms.nextFreeSlot = 1;

    for (int i = 0; i < m.pointCount; ++i) {
        const int sf = m.points[i].SpecialFunction;
        const int r = m.points[i].reference;
        if (!(sf & (kGearBits | kRudderBits | kRotorBits))) continue;
        // A point that is not gear, rudder or rotor was already skipped, so only those three kinds
        // reach this check.
        if (!ValidPoint(m, r)) continue; // 2000, 2001 or damaged: no frame to hang on
        ModelPoint& ref = m.points[r];
        // Gear marks its reference point as REF_GEAR and clears that point's function. This is
        // skipped only when a point that references itself is the one being selected on the point
        // page. All gear points with the same reference share one slot.
        if (sf & kGearBits) {
            const bool shownAsOwn = i == r && i == Pages().PointPagePoint() && Pages().PointPageSelecting();
            if (!shownAsOwn) {
                ref.reference = REF_GEAR;
                ref.SpecialFunction = 0;
            }
            if (ref.frameSlot == 0) {
                const int s = NewSlot(m);
                if (s < 0) continue;
                ms.frames[s] = NewFrameAt(m, r);
                ref.frameSlot = s;
            }
        } else if (sf & kRudderBits) {
            // Only the first rudder point of a reference creates its frame. Later ones get the
            // slot in the pass after this loop.
            if (ref.frameSlot != 0) continue;
            const int s = NewSlot(m);
            if (s < 0) continue;
            RmFrame* frame = NewFrameAt(m, r);
            ms.frames[s] = frame;
            ref.frameSlot = s;
            // The frame is turned by the first rudder whose first hinge point has this exact
            // function. When none matches, the frame keeps the orientation it was created with.
            for (int k = 0; k < MODEL_RUDDERS; ++k) {
                ModelRudder& rd = m.rudders[k];
                if (rd.trailing < 0 || !ValidPoint(m, rd.hinge1) || !ValidPoint(m, rd.hinge2) ||
                    !ValidPoint(m, rd.trailing) || m.points[rd.hinge1].SpecialFunction != sf)
                    continue;
                // The same hinge frame the test deflection and the simulator turn from: hinge axis
                // from hinge point 1 to 2, the normal from it and the trailing edge.
                ::ComputeRudderAxis(m, k);
                frame->SetOrientation(sceneTarget.rootFrame, D3D(rd.hinge), D3D(rd.normal));
                break;
            }
        } else {
            // For example, sf 0x6000 gives slot (6 & 3) = 2 and visibility 1.
            const int slot = (sf >> 12) & 3;
            const int visibility = (sf >> 14) & 3;
            if (ref.frameSlot != 0) continue;
            const int s = NewSlot(m);
            if (s < 0) continue;
            ref.frameSlot = s;
            ModelRotor& rotor = m.rotors[slot];
            // A rotor slot not yet in use gets defaults at this reference point, and its axes are
            // computed before its frame is oriented from them.
            if (!rotor.inUse) {
                Pages().SetRotorDefaults(m, slot, r);
                Pages().ComputeRotorAxes(m);
            }
            if (!rotor.frame) {
                RmFrame* f = NewFrameAt(m, r);
                f->SetOrientation(sceneTarget.rootFrame, D3D(rotor.axes[2]), D3D(rotor.axes[1]));
                rotor.frame = f;
            }
            // One rotor frame can fill several slots, so each slot adds a reference.
            rotor.frame->AddRef();
            ms.frames[s] = rotor.frame;
            if (visibility >= 1) {
                // Visibility 1, 2 and 3 pick sets 0, 1 and 2. The first slot that finds a set
                // empty puts its mesh there and adds a reference for that second holder.
                RmMesh*& set = rotor.visualSets[visibility == 1 ? 0 : visibility == 2 ? 1 : 2];
                if (!set) {
                    ms.visuals[s]->AddRef();
                    set = ms.visuals[s];
                }
            }
        }
    }
    // Each gear, rudder or rotor point with a valid reference now shares its reference point's
    // slot. The mask 0xFF00 covers both the rudder bits and the rotor bits.
    for (int i = 0; i < m.pointCount; ++i) {
        ModelPoint& p = m.points[i];
        if ((p.SpecialFunction & (kGearBits | 0xFF00)) && ValidPoint(m, p.reference))
            p.frameSlot = m.points[p.reference].frameSlot;
    }
    // With a factor other than 1, radii, thicknesses and wheel sizes are scaled along with the
    // length vector. For example, factor 2 turns a tube radius of 0.5 into 1.0.
    if (factor != 1.0f) {
        for (int i = 0; i < m.groupCount; ++i) {
            ModelGroup& g = m.groups[i];
            switch (g.GroupType) {
            case GROUP_TUBE:
                g.g.y.radius *= factor;
                break;
            case GROUP_CYLINDER:
                g.g.c.radius *= factor;
                break;
            case GROUP_THICK_FACE:
                g.g.b.thickness *= factor;
                break;
            case GROUP_WHEEL:
                g.g.w.rimRadius *= factor;
                g.g.w.radius *= factor;
                g.g.w.width *= factor;
                break;
            default:
                break;
            }
        }
        VecScale(&m.lengthVector, factor, &m.lengthVector);
    }
}
