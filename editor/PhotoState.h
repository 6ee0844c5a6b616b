#pragma once
// The photogrammetry state the editor's windows share: the edit modes of the view windows and the
// multi-view bitmap window, the bitmap itself, and the edit in progress.
#include <QImage>

#include <cstdint>
#include <string>

#include "geometry/Trans.h"

class CTextureWnd;
struct ViewRecord;

// Values of the application's `EditMode` used here (7, 8 and 14 are the 3D view's).
enum PhotoEditMode : int {
    MODE_NONE = 0,
    MODE_DEFINE_VIEW = 1,
    MODE_ROTATE_AXES = 2,
    MODE_MOVE_ORIGIN = 3,
    MODE_MOVE_ISOLINE = 4,
    MODE_PLACE_DIMENSION = 5,
    MODE_MOVE_POINT = 6,
    MODE_INSERT_POINT = 7,
    MODE_MOVE_ISOPOINT = 9,
};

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
