/*
 * Converts view records and the reference dimension to and from their fixed byte images, and
 * checks loaded records before they are used. Store and Load walk the same field order, so a
 * change to one must be made in the other and must keep VIEW_IMAGE_SIZE (6016) and
 * VIEW_HEAD_IMAGE_SIZE (56) bytes. Loading converts without checking. ValidateViewImages loads a
 * project's 31 images into temporary records and checks each defined name field for its
 * terminating zero. It then hands the records to ValidateViews, which checks the ranges and that
 * every isoline and isopoint link is answered by its partner.
 */
#include "modeldata/ViewRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/base/BinaryIO.h"
#include "platform/base/CodePage.h"

// Example: 0x1502 is accepted (kind 0x15, number 2). 0x1500 is refused for number 0, and 0x11502
// for a bit above bit 15.
bool IsValidViewCode(int code) {
    switch (code) {
    case VIEW_BACK:
    case VIEW_BOTTOM:
    case VIEW_RIGHT:
    case VIEW_FRONT:
    case VIEW_TOP:
    case VIEW_LEFT:
        return true;
    default:
        break;
    }
    const int kind = ViewKind(code), number = code & 0xFF;
    return (kind == 0x13 || kind == 0x15 || kind == 0x16) && number >= 1 && (code & ~0xFFFF) == 0;
}

void ViewRect::Normalise() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
}

// Clamps each edge into [0, width] or [0, height], with a negative size counting as 0; the
// rectangle is not normalised. Example: (-5, 10, 700, 20) on 640 x 480 becomes (0, 10, 640, 20).
bool ViewRect::CutTo(int width, int height) {
    left = std::clamp(left, 0, std::max(0, width));
    right = std::clamp(right, 0, std::max(0, width));
    top = std::clamp(top, 0, std::max(0, height));
    bottom = std::clamp(bottom, 0, std::max(0, height));
    return !Empty();
}

// The name round-trips through Windows-1252, so it keeps only what the field can store. Cutting in
// that single-byte encoding cannot split a character, as cutting UTF-8 could. A zero byte would
// end the stored string, so the name stops there too.
void ViewRecord::SetName(const std::string& utf8) {
    std::string bytes = platform::Utf8ToCp1252(utf8);
    const std::size_t nul = bytes.find('\0');
    if (nul != std::string::npos) bytes.resize(nul);
    if (bytes.size() > VIEW_NAME_FIELD - 1) bytes.resize(VIEW_NAME_FIELD - 1);
    name = platform::Cp1252ToUtf8(bytes);
}

namespace {

// Each axis takes 32 bytes: the angle, five 32-bit values and four zero bytes.
void PutAxis(platform::BinaryWriter& w, const ViewAxis& a) {
    w.F64(a.angle);
    w.I32(a.tipX);
    w.I32(a.tipY);
    w.I32(a.tailX);
    w.I32(a.tailY);
    w.I32(a.state);
    w.Zeros(4);
}

void GetAxis(platform::BinaryReader& r, ViewAxis& a) {
    a.angle = r.F64();
    a.tipX = r.I32();
    a.tipY = r.I32();
    a.tailX = r.I32();
    a.tailY = r.I32();
    a.state = r.I32();
    r.Skip(4);
}

} // namespace

// The layout is a 4-byte window placeholder, the code and the rectangle (24 bytes), the 80-byte
// name, then the origin and client point (128). Three 32-byte axes follow (224), then thirty
// 64-byte isolines (2144) and the selection with padding (2152). Last come 120 32-byte isopoints
// (5992), the selection, the texture colour and 16 zero bytes, 6016 in all.
void StoreViewRecord(const ViewRecord& v, std::uint8_t* out) {
    platform::BinaryWriter w;
    w.U32(0); // the window pointer is a run-time value
    w.I32(v.code);
    w.I32(v.rect.left);
    w.I32(v.rect.top);
    w.I32(v.rect.right);
    w.I32(v.rect.bottom);
    w.FixedString(platform::Utf8ToCp1252(v.name), VIEW_NAME_FIELD);
    w.F64(v.cal.originX);
    w.F64(v.cal.originY);
    w.I32(v.cal.clientX);
    w.I32(v.cal.clientY);
    for (const ViewAxis& a : v.cal.axes)
        PutAxis(w, a);
    for (const IsoLine& l : v.isoLines) {
        w.F64(l.angle);
        w.I32(l.axis);
        w.Zeros(4);
        w.F64(l.x);
        w.F64(l.y);
        for (std::int32_t c :
             {l.clientX, l.clientY, l.endX, l.endY, l.backX, l.backY, l.partnerIndex, l.partnerSlot})
            w.I32(c);
    }
    w.I32(v.selectedIsoLine);
    w.Zeros(4);
    for (const IsoPoint& p : v.isoPoints) {
        w.F64(p.x);
        w.F64(p.y);
        for (std::int32_t c : {p.clientX, p.clientY, p.partnerIndex, p.partnerSlot})
            w.I32(c);
    }
    w.I32(v.selectedIsoPoint);
    w.I32(v.textureColour);
    w.Zeros(16);
    // out must hold VIEW_IMAGE_SIZE bytes, which is exactly what the writes above add up to.
    std::memcpy(out, w.Data().data(), VIEW_IMAGE_SIZE);
}

// Reads the layout StoreViewRecord writes, skipping the placeholder; the trailing 16 bytes are not
// read.
void LoadViewRecord(const std::uint8_t* in, ViewRecord& v) {
    platform::BinaryReader r(std::span(in, VIEW_IMAGE_SIZE));
    r.Skip(4);
    v.window = nullptr;
    v.code = r.I32();
    v.rect.left = r.I32();
    v.rect.top = r.I32();
    v.rect.right = r.I32();
    v.rect.bottom = r.I32();
    // Kept as stored up to the first zero; a field without one is refused by ValidateViews.
    v.name = platform::Cp1252ToUtf8(r.FixedString(VIEW_NAME_FIELD));
    v.cal.originX = r.F64();
    v.cal.originY = r.F64();
    v.cal.clientX = r.I32();
    v.cal.clientY = r.I32();
    for (ViewAxis& a : v.cal.axes)
        GetAxis(r, a);
    for (IsoLine& l : v.isoLines) {
        l.angle = r.F64();
        l.axis = r.I32();
        r.Skip(4);
        l.x = r.F64();
        l.y = r.F64();
        for (std::int32_t* c :
             {&l.clientX, &l.clientY, &l.endX, &l.endY, &l.backX, &l.backY, &l.partnerIndex, &l.partnerSlot})
            *c = r.I32();
    }
    v.selectedIsoLine = r.I32();
    r.Skip(4);
    for (IsoPoint& p : v.isoPoints) {
        p.x = r.F64();
        p.y = r.F64();
        for (std::int32_t* c : {&p.clientX, &p.clientY, &p.partnerIndex, &p.partnerSlot})
            *c = r.I32();
    }
    v.selectedIsoPoint = r.I32();
    v.textureColour = r.I32();
}

// Four doubles, five 32-bit values and four zero bytes make the 56-byte block.
void StoreViewDimension(const ViewDimension& d, std::uint8_t* out) {
    platform::BinaryWriter w;
    for (double x : {d.x1, d.y1, d.x2, d.y2})
        w.F64(x);
    for (std::int32_t c : {d.clientX1, d.clientY1, d.clientX2, d.clientY2, d.slot})
        w.I32(c);
    w.Zeros(4);
    std::memcpy(out, w.Data().data(), VIEW_HEAD_IMAGE_SIZE);
}

void LoadViewDimension(const std::uint8_t* in, ViewDimension& d) {
    platform::BinaryReader r(std::span(in, VIEW_HEAD_IMAGE_SIZE));
    for (double* x : {&d.x1, &d.y1, &d.x2, &d.y2})
        *x = r.F64();
    for (std::int32_t* c : {&d.clientX1, &d.clientY1, &d.clientX2, &d.clientY2, &d.slot})
        *c = r.I32();
}

namespace {

// Stored positions are fractions of the rectangle; anything far outside is a damaged record.
bool Fraction(double v) {
    return std::isfinite(v) && std::fabs(v) <= 1000.0;
}

bool Angle(double a) {
    return std::isfinite(a) && std::fabs(a) <= 1000.0;
}

// The largest multi-view bitmap side we accept (the texture limit of any device we know).
constexpr int kMaxBitmapSide = 1 << 16;

// Stores the reason when the caller asked for one and returns false, so each check can end with
// return Fail(...).
bool Fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

} // namespace

// Stops at the first fault; the reasons for a view start with its slot, as in "view 3: code".
bool ValidateViews(std::span<const ViewRecord, VIEW_SLOT_COUNT> views, const ViewDimension& dim,
                   std::string* why) {
    for (int s = 0; s < VIEW_SLOT_COUNT; ++s) {
        const ViewRecord& v = views[s];
        if (v.code == 0) continue;
        const std::string at = "view " + std::to_string(s) + ": ";
        if (!IsValidViewCode(v.code)) return Fail(why, at + "code");
        const ViewRect& r = v.rect;
        // An empty rectangle was written by earlier versions for a view being defined: the project
        // stays readable and the view is left out.
        if (r.left < 0 || r.top < 0 || r.left > kMaxBitmapSide || r.top > kMaxBitmapSide || r.right < 0 ||
            r.bottom < 0 || r.right > kMaxBitmapSide || r.bottom > kMaxBitmapSide)
            return Fail(why, at + "rectangle");
        if (!Fraction(v.cal.originX) || !Fraction(v.cal.originY)) return Fail(why, at + "origin");
        int placed = 0, open = 0;
        for (const ViewAxis& a : v.cal.axes) {
            // Every axis state must be 0 to 3, and a view with an axis in state 1 also needs at
            // least one axis in state 3.
            if (a.state < 0 || a.state > 3) return Fail(why, at + "axis state");
            if (!Angle(a.angle)) return Fail(why, at + "axis angle");
            placed += a.state == 3;
            open += a.state == 1;
        }
        if (open > 0 && placed == 0) return Fail(why, at + "no shared axis");
        if (v.selectedIsoLine < -1 || v.selectedIsoLine >= VIEW_ISOLINES)
            return Fail(why, at + "selected isoline");
        if (v.selectedIsoPoint < -1 || v.selectedIsoPoint >= VIEW_ISOPOINTS)
            return Fail(why, at + "selected isopoint");
        if (v.textureColour < 0 || v.textureColour > 255) return Fail(why, at + "texture colour");
        // Only linked entries are checked; an isoline with partnerSlot -1 is free, and its other
        // fields may hold anything. The range and defined-view tests come before the partner's
        // isoline is read, which keeps that read in bounds. The partner must point back to this
        // slot and index, with the same axis.
        for (int i = 0; i < VIEW_ISOLINES; ++i) {
            const IsoLine& l = v.isoLines[i];
            if (l.partnerSlot == -1) continue;
            if (l.partnerSlot < 0 || l.partnerSlot >= VIEW_SLOT_COUNT || l.partnerSlot == s ||
                views[l.partnerSlot].code == 0)
                return Fail(why, at + "isoline partner view");
            if (l.partnerIndex < 0 || l.partnerIndex >= VIEW_ISOLINES)
                return Fail(why, at + "isoline partner");
            if (l.axis < 0 || l.axis > 2) return Fail(why, at + "isoline axis");
            if (!Angle(l.angle) || !Fraction(l.x) || !Fraction(l.y))
                return Fail(why, at + "isoline position");
            const IsoLine& back = views[l.partnerSlot].isoLines[l.partnerIndex];
            if (back.partnerSlot != s || back.partnerIndex != i || back.axis != l.axis)
                return Fail(why, at + "isoline link");
        }
        for (int i = 0; i < VIEW_ISOPOINTS; ++i) {
            const IsoPoint& p = v.isoPoints[i];
            if (p.partnerSlot == -1) continue;
            if (p.partnerSlot < 0 || p.partnerSlot >= VIEW_SLOT_COUNT || p.partnerSlot == s ||
                views[p.partnerSlot].code == 0)
                return Fail(why, at + "isopoint partner view");
            if (p.partnerIndex < 0 || p.partnerIndex >= VIEW_ISOPOINTS)
                return Fail(why, at + "isopoint partner");
            if (!Fraction(p.x) || !Fraction(p.y)) return Fail(why, at + "isopoint position");
            const IsoPoint& back = views[p.partnerSlot].isoPoints[p.partnerIndex];
            if (back.partnerSlot != s || back.partnerIndex != i) return Fail(why, at + "isopoint link");
        }
    }
    // A dimension naming a free slot means none (a project without views stores a zero block).
    if (dim.slot < -1 || dim.slot >= VIEW_SLOT_COUNT) return Fail(why, "dimension view");
    // Positions are checked even when there is no dimension view; the defaults and a zero block
    // pass.
    for (double x : {dim.x1, dim.y1, dim.x2, dim.y2})
        if (!Fraction(x)) return Fail(why, "dimension position");
    return true;
}

// records must hold at least 31 × 6016 = 186496 bytes, and head must hold 56; only the first is
// checked. The std::vector holds the temporary records on the heap.
bool ValidateViewImages(std::span<const std::uint8_t> records, const std::uint8_t* head, std::string* why) {
    if (records.size() < static_cast<std::size_t>(VIEW_SLOT_COUNT) * VIEW_IMAGE_SIZE)
        return Fail(why, "views");
    std::vector<ViewRecord> views(VIEW_SLOT_COUNT);
    for (int s = 0; s < VIEW_SLOT_COUNT; ++s) {
        const std::uint8_t* image = records.data() + static_cast<std::size_t>(s) * VIEW_IMAGE_SIZE;
        LoadViewRecord(image, views[s]);
        // Offset 24 is where StoreViewRecord puts the name, after the placeholder, the code and
        // the rectangle. The 80-byte field of a defined slot needs a zero byte.
        if (views[s].code != 0 && std::memchr(image + 24, 0, VIEW_NAME_FIELD) == nullptr)
            return Fail(why, "view " + std::to_string(s) + ": name without end");
    }
    ViewDimension dim;
    LoadViewDimension(head, dim);
    return ValidateViews(std::span<const ViewRecord, VIEW_SLOT_COUNT>(views.data(), VIEW_SLOT_COUNT), dim,
                         why);
}
