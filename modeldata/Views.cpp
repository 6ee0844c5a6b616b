/*
 * Keeps a fixed array of view slots for a model, each a ViewRecord addressed by its slot index and
 * found by its view code, together with the reference dimension and the selected model point.
 * AddView numbers a new view within its group and fills the first free slot with a default
 * calibration. It may also make the new view carry the dimension. DeleteView and DeleteAllViews
 * remove views along with their textures and iso links. Selection changes repaint the view windows
 * through the ViewWindow interface and report to the editor through whichever hooks are set.
 * StoreTo and LoadFrom move the slots to and from project data, and LoadFrom writes into the
 * existing storage so record addresses stay valid.
 */
#include "modeldata/Views.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "modeldata/ModelQueries.h"
#include "modeldata/ModelServices.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/ProjectFile.h"
#include "platform/base/Numbers.h"

// Forwards to ModelText with the same id and German fallback. InForce passes it to BuiltInName, so
// a built-in name follows the language in force.
std::string ViewText(int id, const char* german) {
    return ModelText(id, german);
}

// flags_ points at the caller's flag word when one is given and at ownFlags_ otherwise, so Flags()
// never dereferences null. All VIEW_SLOT_COUNT records are created here and nothing in this file
// resizes the vector, which keeps record addresses stable. dim.slot -1 means no view carries the
// dimension.
CViews::CViews(ModelRecord& m, int* viewFlags)
    : m_(m), flags_(viewFlags ? viewFlags : &ownFlags_), views_(VIEW_SLOT_COUNT) {
    dim.slot = -1;
}

// Resets every slot, the dimension and the selection but leaves windows alone, then calls the
// cleared hook if one is set.
void CViews::Clear() {
    for (ViewRecord& v : views_)
        v = ViewRecord{};
    dim = ViewDimension{};
    selectedPoint = -1;
    if (hooks.cleared) hooks.cleared();
}

// Pointer arithmetic gives the index. A pointer outside the array maps to 0, so a caller cannot
// tell a foreign pointer from slot 0.
int CViews::SlotOf(const ViewRecord* v) const {
    if (v < views_.data() || v >= views_.data() + VIEW_SLOT_COUNT) return 0;
    return static_cast<int>(v - views_.data());
}

int CViews::CountDefined() const {
    int n = 0;
    for (const ViewRecord& v : views_)
        n += v.Defined();
    return n;
}

// The six built-in codes get fixed angles and states per axis. Any other code gets all three axes
// at kNoDirection with state 0. FindViewsWithAxis and CanInsertIsoLine read only a state above 0
// as the view having that axis.
ViewCalibration CViews::GetDefaultCalibration(int code) {
    ViewCalibration c;
    auto set = [&](double x, int sx, double y, int sy, double z, int sz) {
        c.axes[0].angle = x;
        c.axes[0].state = sx;
        c.axes[1].angle = y;
        c.axes[1].state = sy;
        c.axes[2].angle = z;
        c.axes[2].state = sz;
    };
    switch (code) {
    case VIEW_BACK:
        set(kViewPi, 1, kViewHalfPi, 3, kNoDirection, 0);
        break;
    case VIEW_FRONT:
        set(0, 1, kViewHalfPi, 3, kNoDirection, 0);
        break;
    case VIEW_RIGHT:
        set(kNoDirection, 0, kViewHalfPi, 1, 0, 3);
        break;
    case VIEW_LEFT:
        set(kNoDirection, 0, kViewHalfPi, 1, kViewPi, 3);
        break;
    case VIEW_TOP:
        set(kViewPi, 1, kNoDirection, 0, kViewHalfPi, 3);
        break;
    case VIEW_BOTTOM:
        set(0, 1, kNoDirection, 0, kViewHalfPi, 3);
        break;
    default:
        set(kNoDirection, 0, kNoDirection, 0, kNoDirection, 0);
        break;
    }
    return c;
}

namespace {

// The built-in name of a view code, from `text(id, German text)`.
template <class Text> std::string BuiltInName(int code, const Text& text) {
    // An exact built-in code gets its fixed name. Otherwise ViewKind picks a numbered pattern that
    // is filled with the code's low byte; for example, kind 0x16 with low byte 2 gives the 61495
    // pattern with 2. An unknown kind gets text 61494.
    switch (code) {
    case VIEW_BACK:
        return text(61493, "Rückansicht");
    case VIEW_BOTTOM:
        return text(61491, "Druntersicht");
    case VIEW_RIGHT:
        return text(61448, "Seitenansicht rechts");
    case VIEW_FRONT:
        return text(61492, "Frontansicht");
    case VIEW_TOP:
        return text(61490, "Draufsicht");
    case VIEW_LEFT:
        return text(61449, "Seitenansicht links");
    default:
        break;
    }
    const auto numbered = [&](int id, const char* german) {
        // The translated pattern passes through CheckedFormat together with the German pattern
        // before formatting. Only the low byte is passed in, so the number shown is 0 to 255.
        return platform::FormatC(platform::CheckedFormat(text(id, german), german).c_str(), code & 0xFF);
    };
    switch (ViewKind(code)) {
    case 0x13:
        return numbered(61497, "Front-/Rückansicht (%d)");
    case 0x15:
        return numbered(61496, "Drauf-/Druntersicht (%d)");
    case 0x16:
        return numbered(61495, "Seitenansicht (%d)");
    default:
        return text(61494, "Unbekannte Ansicht");
    }
}

std::string InForce(int code) {
    return BuiltInName(code, [](int id, const char* german) { return ViewText(id, german); });
}

// A name as the record keeps it.
std::string AsStored(const std::string& name) {
    ViewRecord v;
    v.SetName(name);
    return v.name;
}

} // namespace

// A language that lacks an id, or holds an empty text for it, falls back to the German text, so
// every id yields a non-empty name.
std::string BuiltInViewName(int code, const ViewNameTexts& texts) {
    return BuiltInName(code, [&](int id, const char* german) {
        const auto it = texts.find(id);
        return it == texts.end() || it->second.empty() ? std::string(german) : it->second;
    });
}

// Codes 0 and 1 to 255 get fixed texts. For a defined view, its stored name wins over the built-in
// name, so a renamed view keeps its name.
std::string CViews::GetViewName(int code) const {
    if (code == 0) return ViewText(61224, "keine");
    if (code < 256) return ViewText(61225, "Objekttextur");
    if (const ViewRecord* v = FindView(code)) return v->name;
    return InForce(code);
}

ViewRecord* CViews::FindView(int code) {
    return const_cast<ViewRecord*>(static_cast<const CViews*>(this)->FindView(code));
}

// Codes below 256 never match here. A freed slot has code 0 and so never matches. When codes
// repeat, the lowest slot wins.
const ViewRecord* CViews::FindView(int code) const {
    if (code < 256) return nullptr;
    for (const ViewRecord& v : views_)
        if (v.code == code) return &v;
    return nullptr;
}

// Returns the view code, not the slot, or 0 when nothing matches. When names repeat, the lowest
// slot wins.
int CViews::FindViewByName(const std::string& name) const {
    for (const ViewRecord& v : views_)
        if (v.Defined() && v.name == name) return v.code;
    return 0;
}

// Only a view with a window can be the active one. The first such slot in order is returned.
ViewRecord* CViews::GetActiveView() {
    for (ViewRecord& v : views_)
        if (v.Defined() && v.window && v.window->IsActiveView()) return &v;
    return nullptr;
}

// A code with a non-zero low byte is renumbered within its ViewGroup. The first view of a group
// gets 1. Later views get the lowest free number from 2 up, so 1 is not reused. Example: with
// views 1 and 2 of the group defined, count is 3, 2 is taken, and the new view becomes 3.
ViewRecord* CViews::AddView(int code) {
    if (code & 0xFF) {
        int count = 1;
        for (const ViewRecord& v : views_)
            count += v.Defined() && ViewGroup(v.code) == ViewGroup(code);
        int number = 1;
        if (count > 1) {
            for (number = 2; number < 256; ++number) {
                bool used = false;
                for (const ViewRecord& v : views_)
                    used = used ||
                           (v.Defined() && ViewGroup(v.code) == ViewGroup(code) && (v.code & 0xFF) == number);
                if (!used) break;
            }
            if (number == 256) number = 255; // 31 slots never use up 254 numbers
        }
        code = (code & 0xFF00) | number;
    }
    // Takes the first undefined slot. When every slot is full, a stop message is shown and null is
    // returned with nothing changed.
    int slot = -1;
    for (int s = 0; s < VIEW_SLOT_COUNT && slot < 0; ++s)
        if (!views_[s].Defined()) slot = s;
    if (slot < 0) {
        Services().Message(61489,
                           ViewText(61489, "Für weitere Ansichten steht kein Speicher mehr zur Verfügung."),
                           ModelBox::MB_OK | ModelBox::MB_ICONSTOP);
        return nullptr;
    }
    // The slot is reset before it is filled. If another defined view already has this code,
    // GetViewName returns that view's stored name.
    ViewRecord& v = views_[slot];
    v = ViewRecord{};
    v.SetName(GetViewName(code));
    v.code = code;
    v.cal = GetDefaultCalibration(code);
    // In slot 0 only, a side or top/bottom view has its state-1 axes raised to state 3.
    if (slot == 0 && (IsSideView(code) || IsTopOrBottom(code)))
        for (ViewAxis& a : v.cal.axes)
            if (a.state == 1) a.state = 3;
    v.textureColour = 1;
    // For an aeroplane only VIEW_TOP can carry the dimension; for other models any side view can.
    // Only the first such view gets it, with endpoints set to 0.1,0.4 and 0.9,0.4.
    const bool carries = IsAeroplane() ? code == VIEW_TOP : IsSideView(code);
    if (dim.slot < 0 && carries) {
        dim.slot = slot;
        dim.x1 = 0.1;
        dim.y1 = 0.4;
        dim.x2 = 0.9;
        dim.y2 = 0.4;
    }
    // VIEWS_DIMENSION is switched on even when the dimension already lies in another view.
    Flags() |= VIEWS_COORDS;
    if (IsAeroplane() ? IsTopOrBottom(code) : IsSideView(code)) Flags() |= VIEWS_DIMENSION;
    return &v;
}

void CViews::RemoveTexturesOf(int code) {
    RemoveTextureSource(m_, code);
}

// Null, foreign and undefined pointers are ignored. Textures are removed by code, and iso items by
// slot, before code is cleared, because both steps need those values. Clearing code frees the
// slot, and a dimension left on a freed slot is dropped.
void CViews::DeleteView(ViewRecord* v) {
    if (!v || v < views_.data() || v >= views_.data() + VIEW_SLOT_COUNT || !v->Defined()) return;
    const int s = SlotOf(v);
    RemoveTexturesOf(v->code);
    for (int i = 0; i < VIEW_ISOLINES; ++i)
        if (v->isoLines[i].InUse()) DeleteIsoLine(s, i);
    for (int i = 0; i < VIEW_ISOPOINTS; ++i)
        if (v->isoPoints[i].InUse()) DeleteIsoPoint(s, i);
    v->window = nullptr;
    v->code = 0;
    if (dim.slot >= 0 && views_[dim.slot].code == 0) dim.slot = -1;
}

void CViews::DeleteAllViews() {
    // Per the ViewWindow contract, CloseView deletes the view itself.
    for (ViewRecord& v : views_)
        if (v.Defined() && v.window) v.window->CloseView();
    // Views without a window (one being defined, or one whose window failed) go as well.
    for (ViewRecord& v : views_)
        if (v.Defined()) DeleteView(&v);
}

// Returns the first two defined, windowed views whose axis state is above 0, in slot order. Either
// result stays null when fewer exist. The axis is not range-checked here.
void CViews::FindViewsWithAxis(int axis, ViewRecord** first, ViewRecord** second) {
    *first = *second = nullptr;
    for (ViewRecord& v : views_) {
        if (!v.Defined() || !v.window || v.cal.axes[axis].state <= 0) continue;
        if (!*first)
            *first = &v;
        else if (!*second) {
            *second = &v;
            return;
        }
    }
}

// The active view has a window, so it is one of the two views FindViewsWithAxis must find.
bool CViews::CanInsertIsoLine(int axis) {
    if (axis < 0 || axis > 2) return false;
    ViewRecord* active = GetActiveView();
    if (!active || active->cal.axes[axis].state <= 0) return false;
    ViewRecord *a, *b;
    FindViewsWithAxis(axis, &a, &b);
    return a && b;
}

void CViews::RedrawAll() {
    if (hooks.redraw3D) hooks.redraw3D();
    for (ViewRecord& v : views_)
        if (v.Defined() && v.window) v.window->InvalidateView();
}

void CViews::InvalidateSlot(int s) {
    if (s >= 0 && s < VIEW_SLOT_COUNT && views_[s].window) views_[s].window->InvalidateView();
}

// An iso line or point is selected in both linked views. Clearing one side also clears the partner
// slot and repaints it, but only while the item is in use.
void CViews::DeselectIsoItems() {
    for (int s = 0; s < VIEW_SLOT_COUNT; ++s) {
        ViewRecord& v = views_[s];
        if (!v.Defined() || !v.window) continue;
        if (v.selectedIsoLine >= 0) {
            const IsoLine& l = v.isoLines[v.selectedIsoLine];
            if (l.InUse()) {
                views_[l.partnerSlot].selectedIsoLine = -1;
                InvalidateSlot(l.partnerSlot);
            }
            v.selectedIsoLine = -1;
            InvalidateSlot(s);
        }
        if (v.selectedIsoPoint >= 0) {
            const IsoPoint& p = v.isoPoints[v.selectedIsoPoint];
            if (p.InUse()) {
                views_[p.partnerSlot].selectedIsoPoint = -1;
                InvalidateSlot(p.partnerSlot);
            }
            v.selectedIsoPoint = -1;
            InvalidateSlot(s);
        }
    }
}

// The views and the point page are told only when a point was selected. Iso selections are cleared
// in every case.
void CViews::ClearSelection() {
    if (selectedPoint >= 0) {
        selectedPoint = -1;
        RedrawAll();
        if (hooks.pointPageSelect) hooks.pointPageSelect(-1);
    }
    DeselectIsoItems();
}

// Ignored when no views exist or the point is already selected, so a repeated call causes no
// redraw.
void CViews::SelectPoint(int point) {
    if (CountDefined() == 0 || point == selectedPoint) return;
    selectedPoint = point;
    RedrawAll();
    if (hooks.pointPageSelect) hooks.pointPageSelect(point);
}

// Projects into region pixels, adds the rectangle's top-left and scales by 50 with rounding.
// Example: q.x 10.2 with rect.left 100 gives 110.2 × 50 + 0.5, truncated to 5510.
bool CViews::GetTexCoord(const ViewRecord* v, const Vector3& p, int& u, int& w) const {
    if (!v) return false;
    DPoint q;
    const int s = SlotOf(v);
    if (!ProjectPoint(s, p, q)) return false;
    u = static_cast<int>((q.x + v->rect.left) * 50 + 0.5);
    w = static_cast<int>((q.y + v->rect.top) * 50 + 0.5);
    return true;
}

// The same bitmap position divided by the bitmap size. Example: 110.2 over width 1000 gives
// 0.1102. It is refused without a bitmap size.
bool CViews::GetTexCoordUV(const ViewRecord* v, const Vector3& p, float& u, float& w) const {
    if (!v || m_.bitmapWidth <= 0 || m_.bitmapHeight <= 0) return false;
    DPoint q;
    if (!ProjectPoint(SlotOf(v), p, q)) return false;
    u = static_cast<float>((v->rect.left + q.x) / m_.bitmapWidth);
    w = static_cast<float>((v->rect.top + q.y) / m_.bitmapHeight);
    return true;
}

// Writes every slot, defined or not, and the dimension into the views head.
void CViews::StoreTo(ProjectData& d) const {
    for (int s = 0; s < VIEW_SLOT_COUNT; ++s)
        StoreViewRecord(views_[s], d.View(s));
    StoreViewDimension(dim, d.viewsHead);
}

// Validation fails before anything changes. Records are read into a scratch vector. An undefined
// slot is reset and its old window is collected as orphaned. A defined slot keeps the window
// already there.
bool CViews::LoadFrom(const ProjectData& d, std::string* why, std::vector<std::string>* leftOut) {
    if (!ValidateViewImages(d.views, d.viewsHead, why)) return false;
    std::vector<ViewRecord> loaded(VIEW_SLOT_COUNT);
    std::vector<ViewWindow*> orphaned;
    for (int s = 0; s < VIEW_SLOT_COUNT; ++s) {
        LoadViewRecord(d.View(s), loaded[s]);
        if (!loaded[s].Defined()) {
            loaded[s] = ViewRecord{};
            if (views_[s].window) orphaned.push_back(views_[s].window);
            continue;
        }
        // Normalises the read name to stored form before the comparisons below.
        loaded[s].SetName(loaded[s].name);
        // A name left as it was made is the built-in name of its language: it is shown in the one in force.
        const std::string inForce = AsStored(InForce(loaded[s].code));
        // A name equal to any language's built-in name for this code becomes the name in force. A
        // name already equal to it, or a custom name, is left alone.
        for (const ViewNameTexts& language : languageNames)
            if (loaded[s].name != inForce &&
                loaded[s].name == AsStored(BuiltInViewName(loaded[s].code, language)))
                loaded[s].SetName(inForce);
        loaded[s].window = views_[s].window;
    }
    // A view is a part of its drawing: a rectangle reaching out of it (a damaged file, or a drawing
    // replaced by a smaller one) is cut to it, and one left without area goes below.
    int width = 0, height = 0;
    // Without a drawing hook or a readable drawing, rectangles stay as read. A non-empty rectangle
    // for which CutTo returns false is named in leftOut when one is given.
    if (hooks.drawing && hooks.drawing(width, height))
        for (ViewRecord& v : loaded)
            if (v.Defined() && !v.rect.Empty() && !v.rect.CutTo(width, height) && leftOut)
                leftOut->push_back(v.name);
    ViewDimension head;
    LoadViewDimension(d.viewsHead, head);
    // A dimension that refers to a slot now undefined is dropped.
    if (head.slot >= 0 && !loaded[head.slot].Defined()) head.slot = -1;
    // Into the same storage: the editor may hold a record's address across a reload.
    std::copy(loaded.begin(), loaded.end(), views_.begin());
    dim = head;
    // A view without area is no view (earlier versions saved one while it was being defined): it
    // goes with its links, as a deleted view goes, and the project stays readable.
    const Hooks held = hooks;
    hooks = {};
    for (ViewRecord& v : views_) {
        if (!v.Defined() || !v.rect.Empty()) continue;
        if (v.window) orphaned.push_back(v.window);
        DeleteView(&v);
    }
    hooks = held;
    // A selected point beyond the loaded model's point count is dropped.
    if (selectedPoint >= m_.pointCount) selectedPoint = -1;
    // The editor receives both kinds of orphaned window: those of slots read as undefined and
    // those of views removed for lacking area.
    if (hooks.loaded) hooks.loaded(orphaned);
    return true;
}
