#pragma once
// The records of the photogrammetry views: a view's kind, its rectangle on the multi-view bitmap,
// its name, calibration, isolines and isopoints, and the reference dimension. The construction
// project stores them with a fixed byte layout; this file converts between that layout and the
// in-memory records and checks every index and count before a record is used.
#include <cstdint>
#include <span>
#include <string>

inline constexpr int VIEW_SLOT_COUNT = 31;
inline constexpr int VIEW_ISOLINES = 30;
inline constexpr int VIEW_ISOPOINTS = 120;
inline constexpr int VIEW_NAME_FIELD = 80; // 79 characters and the terminating zero
inline constexpr int VIEW_IMAGE_SIZE = 6016;
inline constexpr int VIEW_HEAD_IMAGE_SIZE = 56;

// The constants as the system writes them (ten digits, not full precision).
inline constexpr double kViewPi = 3.141592654;
inline constexpr double kViewHalfPi = 1.570796327;
inline constexpr double kViewTwoPi = 6.283185307;
inline constexpr double kNoDirection = 8.0; // the angle of an axis perpendicular to the picture

// Model axis indices.
inline constexpr int X_AXE = 0;
inline constexpr int Y_AXE = 1;
inline constexpr int Z_AXE = 2;

// View codes: the high byte is the kind, the low byte a number.
enum ViewCodeValue : int {
    VIEW_BACK = 0x0300,
    VIEW_BOTTOM = 0x0500,
    VIEW_RIGHT = 0x0600,
    VIEW_FRONT = 0x0B00,
    VIEW_TOP = 0x0D00,
    VIEW_LEFT = 0x0E00,
    VIEW_FURTHER = 0x1000,
    VIEW_FURTHER_FRONT = 0x1301,
    VIEW_FURTHER_TOP = 0x1501,
    VIEW_FURTHER_SIDE = 0x1601,
};

inline int ViewKind(int code) {
    return (code >> 8) & 0xFF;
}
inline int ViewGroup(int code) {
    return (code >> 8) & 7;
}
inline bool IsFurtherView(int code) {
    return (code & VIEW_FURTHER) != 0;
}
inline bool ShowsAxis(int code, int axis) {
    return (code & (0x100 << axis)) != 0;
}
inline bool IsSideView(int code) {
    return code == VIEW_LEFT || code == VIEW_RIGHT;
}
inline bool IsTopOrBottom(int code) {
    return code == VIEW_TOP || code == VIEW_BOTTOM;
}
inline bool IsFrontOrBack(int code) {
    return code == VIEW_FRONT || code == VIEW_BACK;
}
// A code a view slot may hold: one of the six main views, or a further view numbered 1 to 255.
bool IsValidViewCode(int code);

struct ViewAxis {
    double angle = kNoDirection;
    std::int32_t tipX = 0, tipY = 0;   // client position of the positive end (written by painting)
    std::int32_t tailX = 0, tailY = 0; // client position of the negative end
    std::int32_t state = 0;            // 0 not in the picture, 1 origin not derived, 2 derived, 3 placed
};

struct ViewCalibration {
    double originX = 0.5, originY = 0.5; // fractions of the rectangle
    std::int32_t clientX = 0, clientY = 0;
    ViewAxis axes[3];
};

struct IsoLine {
    double angle = 0;      // radians, 0..pi, across the axis it cuts
    std::int32_t axis = 0; // the model axis whose coordinate is constant
    double x = 0, y = 0;   // a point on the line, fractions of the rectangle
    std::int32_t clientX = 0, clientY = 0;
    std::int32_t endX = 0, endY = 0;   // drawn end in the angle's direction
    std::int32_t backX = 0, backY = 0; // drawn end in the opposite direction
    std::int32_t partnerIndex = 0;
    std::int32_t partnerSlot = -1; // -1: not in use
    bool InUse() const { return partnerSlot >= 0; }
};

struct IsoPoint {
    double x = 0, y = 0; // fractions of the rectangle
    std::int32_t clientX = 0, clientY = 0;
    std::int32_t partnerIndex = 0;
    std::int32_t partnerSlot = -1;
    bool InUse() const { return partnerSlot >= 0; }
};

struct ViewRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0; // bitmap pixels, right and bottom exclusive
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    void Normalise();
    // Without area: a view armed but not drawn yet, or a band drawn along one row or column.
    bool Empty() const { return Width() <= 0 || Height() <= 0; }
    // What the rubber band does not keep as a view (a normalised rectangle).
    bool TooSmallForView() const { return Empty() || (Width() < 10 && Height() < 10); }
    // Cuts the rectangle to a drawing of `width` x `height` pixels; false when no area is left.
    bool CutTo(int width, int height);
};

class ViewWindow;

struct ViewRecord {
    ViewWindow* window = nullptr; // not stored: the project reader creates the windows
    std::int32_t code = 0;        // 0: slot free
    ViewRect rect;
    std::string name; // UTF-8 here, at most 79 Windows-1252 bytes in the file
    ViewCalibration cal;
    IsoLine isoLines[VIEW_ISOLINES];
    std::int32_t selectedIsoLine = -1;
    IsoPoint isoPoints[VIEW_ISOPOINTS];
    std::int32_t selectedIsoPoint = -1;
    std::int32_t textureColour = 1;

    bool Defined() const { return code != 0; }
    // Sets the name cut to what the 80-byte field holds with its terminating zero.
    void SetName(const std::string& utf8);
};

// The reference dimension block.
struct ViewDimension {
    double x1 = 0.1, y1 = 0.4, x2 = 0.9, y2 = 0.4; // fractions of the carrying view's rectangle
    std::int32_t clientX1 = 0, clientY1 = 0, clientX2 = 0, clientY2 = 0;
    std::int32_t slot = -1;
};

// File images. Loading only converts; ValidateViews checks the result.
void StoreViewRecord(const ViewRecord& v, std::uint8_t* out);       // VIEW_IMAGE_SIZE bytes
void LoadViewRecord(const std::uint8_t* in, ViewRecord& v);         // VIEW_IMAGE_SIZE bytes
void StoreViewDimension(const ViewDimension& d, std::uint8_t* out); // 56 bytes
void LoadViewDimension(const std::uint8_t* in, ViewDimension& d);   // 56 bytes

// Checks all slots and the dimension: codes, rectangles, names, finite numbers, axis states, and
// every isoline and isopoint link (in range, naming a defined other view that links back). Free
// slots are not looked at; a view whose rectangle has no area passes (the views leave it out on
// loading). False with a short English reason.
bool ValidateViews(std::span<const ViewRecord, VIEW_SLOT_COUNT> views, const ViewDimension& dim,
                   std::string* why);
// The same over a project's stored images (31 records and the 56-byte block).
bool ValidateViewImages(std::span<const std::uint8_t> records, const std::uint8_t* head, std::string* why);
