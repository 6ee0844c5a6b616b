/*
 * Raises the wing points of the dihedral dialog. The constructor saves every point's position, and
 * each Apply recomputes the wing band from those saved positions, so slider moves never add up.
 * Restore writes all saved values back, and Commit records the step.
 */
#include "modeldata/Dihedral.h"

#include <algorithm>
#include <cmath>

#include "modeldata/ModelEdit.h"
#include "modeldata/ModelServices.h"
#include "modeldata/ObjectOps.h"

DihedralEdit::DihedralEdit(ModelRecord& m) : m_(m) {
    saved_.reserve(m.pointCount);
    for (int i = 0; i < m.pointCount; ++i) {
        const ModelPoint& p = m.points[i];
        saved_.push_back({p.x, p.y, p.z, p.localX, p.localY, p.localZ});
    }
}

void DihedralEdit::Apply(int slider) {
    // The slider position sets the factor. At 74, f = 0.5, so a point with x = 2 and y = 0.3 gets
    // 0.5 × 2 × 0.25 + 0.3 = 0.55 before rounding. At 49, f = 0 and y stays at its saved value.
    const float f = static_cast<float>(slider - kNeutral) * 0.02f;
    // Only the points that both exist now and were saved are handled.
    const int n = std::min<int>(m_.pointCount, static_cast<int>(saved_.size()));
    for (int i = 0; i < n; ++i) {
        const Saved& s = saved_[i];
        // Points outside the band are not touched, and their current positions stay as they are.
        if (!(std::fabs(s.x) > 0.1f && s.z < 0.25f && s.z > -0.4f)) continue;
        ModelPoint& p = m_.points[i];
        p.x = s.x;
        p.z = s.z;
        p.y = RoundToGrid(f * std::fabs(s.x) * 0.25f + s.y, 1000.0f);
        // After a change in y, the object-local coordinates are computed again from the world
        // position.
        UpdateLocalCoords(m_, i);
    }
}

void DihedralEdit::Restore() {
    const int n = std::min<int>(m_.pointCount, static_cast<int>(saved_.size()));
    for (int i = 0; i < n; ++i) {
        const Saved& s = saved_[i];
        ModelPoint& p = m_.points[i];
        p.x = s.x;
        p.y = s.y;
        p.z = s.z;
        p.localX = s.lx;
        p.localY = s.ly;
        p.localZ = s.lz;
    }
}

void DihedralEdit::Commit(EditorProject& app) {
    RecordStep(app, 61446);
}
