#pragma once
// The photogrammetry state the editor's windows share: the edit modes of the view windows and the
// multi-view bitmap window, the bitmap itself, and the edit in progress.
#include <QImage>

#include <cstdint>
#include <string>

#include "editor/EditModes.h"
#include "geometry/Trans.h"

class CTextureWnd;
struct ViewRecord;

struct PhotoState {
    QImage bitmap;                     // the multi-view bitmap (m_Bitmap), null while none is loaded
    std::string bitmapPath;            // the full path it was loaded from
    CTextureWnd* textureWnd = nullptr; // m_pTextureWnd
    ViewRecord* newView = nullptr;     // m_pNewView: the view whose rectangle is being drawn
    // The drag in progress in a view window.
    int editSlot = -1;  // the view the drag runs in
    int editIndex = -1; // dragged isoline, isopoint, axis, dimension end or point
    int grabX = 0, grabY = 0, pressX = 0, pressY = 0;
    bool moved = false;
    int mirrorPartner = -1;
    Vector3 startPos{0, 0, 0};
    std::int64_t startMs = 0;
    // Where the 3D view's coordinate axes stand (model coordinates): an origin drag in a
    // calibrated view moves them, and every view draws its axes from there meanwhile.
    Vector3 axesPos{0, 0, 0};
};

PhotoState& Photo();
