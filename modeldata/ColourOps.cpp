/*
 * Carries out the colour page's edits on the model's colour table. Each operation takes the record
 * from the project, checks indices with Valid and opens a ModelEdit before changing anything. It
 * then ends the edit with Commit (a step of its own), CommitMerged (a merged step) or Keep (used
 * by the live edits). Deleting goes through DeleteColourRenumbered: first everything that uses the
 * colour is removed while its old index still means that colour, then later colours move down and
 * every stored colour index is lowered. ColourPick keeps the picked index and a saved copy of the
 * colour between Begin and Accept or Cancel.
 */
#include "modeldata/ColourOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "modeldata/ModelEdit.h"
#include "modeldata/ModelElements.h"
#include "modeldata/ModelGeometry.h"
#include "modeldata/ModelServices.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/ModelTools.h"
#include "platform/base/Numbers.h"

using namespace ModelBox;

namespace {

// A colour index is usable only in the range 0 to colourCount - 1; every operation here checks its
// indices this way.
bool Valid(const ModelRecord& m, int c) {
    return c >= 0 && c < m.colourCount;
}

// The state a slot past the end is left in after a delete: fully opaque, material -1 and texture
// slot -1. InsertColour later turns the material -1 into 50.
ModelColour FreeSlot() {
    ModelColour c{};
    c.alpha = 1.0f;
    c.material = -1.0f;
    c.textureSlot = -1;
    return c;
}

// True only when one float is read and it is finite, so the setters never store a NaN or an
// infinity.
bool ReadOne(const std::string& text, float& v) {
    return platform::ScanC(text.c_str(), "%f", &v) == 1 && std::isfinite(v);
}

} // namespace

// With 5 colours, colour 7 or colour -1 both give 1, while colour 3 stays 3.
int CheckedViewColour(const ModelRecord& m, int colour) {
    return Valid(m, colour) ? colour : 1;
}

// The order matters: groups and rotors are removed while c still names the deleted colour, and
// only then is the table shifted and renumbered. An index outside the table changes nothing.
void DeleteColourRenumbered(ModelRecord& m, int c, const ViewColourHooks& views) {
    if (!Valid(m, c)) return;
    for (int i = 0; i < m.groupCount;) {
        if (GroupUsesColour(m.groups[i], c)) {
            DeleteModelGroup(m, i);
            // Deleting a group changes the group list, so the scan does not go on from i; it
            // checks every group again until none uses c.
            i = 0; // the scan starts again at the first group
        } else {
            ++i;
        }
    }
    for (int r = 0; r < MODEL_ROTORS;) {
        const ModelRotor& ro = m.rotors[r];
        // Unused rotor slots, and rotors whose two colours both differ from c, are passed over.
        if (!ro.inUse || (ro.colour != c && ro.secondColour != c)) {
            ++r;
            continue;
        }
        // Points whose special function belongs to rotor r lose that function and their reference
        // before the rotor is removed, so no point is left naming a rotor that is gone.
        for (int p = 0; p < m.pointCount; ++p)
            if (RotorOfCode(m.points[p].SpecialFunction) == r) {
                m.points[p].SpecialFunction = 0;
                m.points[p].reference = REF_NONE;
            }
        RemoveRotor(m, r); // the same slot is examined again
    }
    // Moves colours c + 1 to the end down by one slot. With 5 colours and c = 2, colours 3 and 4
    // become 2 and 3, the count drops to 4, and slot 4 is reset to a free slot. For the last
    // colour the size is 0.
    std::memmove(&m.colours[c], &m.colours[c + 1], sizeof(ModelColour) * (m.colourCount - c - 1));
    --m.colourCount;
    m.colours[m.colourCount] = FreeSlot();
    // 255 means "none" only in a lid or a face's second colour; elsewhere it is colour 255.
    auto lower = [c](std::uint8_t& v) {
        if (v > c) --v;
    };
    // Keeps the none marker as it is instead of lowering it to 254.
    auto lowerOptional = [&](std::uint8_t& v) {
        if (v != COLOUR_NONE) lower(v);
    };
    for (int i = 0; i < m.groupCount; ++i) {
        ModelGroup& g = m.groups[i];
        lower(g.colour);
        switch (g.GroupType) {
        case GROUP_TUBE:
            lowerOptional(g.g.y.lid1);
            lowerOptional(g.g.y.lid2);
            break;
        case GROUP_CYLINDER:
            lowerOptional(g.g.c.lid1);
            lowerOptional(g.g.c.lid2);
            break;
        case GROUP_FACE:
            lowerOptional(g.g.f.secondColour);
            break;
        case GROUP_WHEEL:
            lower(g.g.w.rimColour);
            break;
        default:
            break;
        }
    }
    for (ModelRotor& r : m.rotors) {
        if (!r.inUse) continue;
        lower(r.colour);
        lower(r.secondColour);
    }
    // A transparent colour that was c becomes -1; one above c moves down with its colour.
    if (m.transparentColour == c)
        m.transparentColour = -1;
    else if (m.transparentColour > c)
        --m.transparentColour;
    // The views' texture colours: through the hooks when given, else through the editor's services.
    ModelServices& s = Services();
    // The hooks are used only when all three are set; if any is missing, the editor's services
    // handle all the views.
    const bool hooks = views.count && views.colourOf && views.setColour;
    const int viewCount = hooks ? views.count() : s.ViewCount();
    for (int v = 0; v < viewCount; ++v) {
        const int vc = hooks ? views.colourOf(v) : s.ViewTextureColour(v);
        // With c = 3, a view colour of 3 becomes 1, 5 becomes 4 and 2 stays 2. An unchanged colour
        // is skipped, so its setter is not called.
        const int now = vc == c ? 1 : vc > c ? vc - 1 : vc;
        if (now == vc) continue;
        if (hooks)
            views.setColour(v, now);
        else
            s.SetViewTextureColour(v, now);
    }
    // An object owns the colours from firstColour to firstColour + colourCount - 1. With first 4
    // and count 3, deleting colour 2 moves first to 3, and deleting colour 5 shrinks the count to
    // 2. A range that ends below c is left alone.
    for (int o = 0; o < m.objectCount; ++o) {
        ModelObject& ob = m.objects[o];
        if (ob.firstColour > c)
            --ob.firstColour;
        else if (c >= ob.firstColour && c < ob.firstColour + ob.colourCount)
            --ob.colourCount;
    }
}

// Returns the new index, or -1 when the table is full and nothing was recorded. The slot is taken
// as it stands; it is not reset.
int InsertColour(EditorProject& app) {
    ModelRecord& m = app.Model();
    if (m.colourCount >= MODEL_MAX_COLOURS) return -1;
    ModelEdit edit(app);
    // The new colour gets the old count as its index: with 7 colours it is colour 7, and the count
    // becomes 8.
    const int c = m.colourCount++;
    // A free slot holds no material (-1), which the page's range 2..500 does not offer: a new colour
    // starts with the material of a new model's colours.
    if (m.colours[c].material < 2.0f || m.colours[c].material > 500.0f) m.colours[c].material = 50.0f;
    edit.Commit(61345);
    return c;
}

// Sorting and removing duplicates means each selected colour is copied once, in ascending order,
// to the end of the table. Invalid indices are skipped, and copying stops quietly once the table
// is full.
int DuplicateColours(EditorProject& app, std::vector<int> selected) {
    ModelRecord& m = app.Model();
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    ModelEdit edit(app);
    int first = -1;
    for (int c : selected) {
        if (!Valid(m, c) || m.colourCount >= MODEL_MAX_COLOURS) continue;
        m.colours[m.colourCount] = m.colours[c];
        if (first < 0) first = m.colourCount;
        ++m.colourCount;
    }
    // The ModelEdit ends without Commit or Keep, so nothing is recorded when no colour was copied.
    if (first < 0) return -1; // nothing copied, nothing recorded
    edit.Commit(61341);
    return first;
}

// After sorting, removing duplicates and dropping invalid indices, the user is asked only when
// some selected colour is in use.
int DeleteColours(EditorProject& app, std::vector<int> selected, const ViewColourHooks& views) {
    ModelRecord& m = app.Model();
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    selected.erase(std::remove_if(selected.begin(), selected.end(), [&](int c) { return !Valid(m, c); }),
                   selected.end());
    if (selected.empty()) return -1;
    bool used = false;
    for (int c : selected)
        used |= ModelIsColourUsed(m, c);
    if (used) {
        const bool one = selected.size() == 1;
        const std::string text =
            one ? ModelText(61346,
                            "Diese Operation löscht alle Flächen, Zylinder, Räder  \r\nund Rotoren, die "
                            "diese Farbe verwenden !")
                : ModelText(61347,
                            "Diese Operation löscht alle Flächen, Zylinder, Räder  \r\nund Rotoren, die "
                            "selektierten Farben verwenden !");
        if (Services().Message(one ? 61346 : 61347, text, 0x1 /* MB_OKCANCEL */ | MB_ICONEXCLAMATION) != IDOK)
            return -1;
    }
    ModelEdit edit(app);
    // Deletion runs from the highest index down, so lower selected indices are still correct while
    // they wait. For {2, 5}, colour 5 goes first; deleting 2 first would turn 5 into 4.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        if (*it != 0) DeleteColourRenumbered(m, *it, views); // colour 0 is never deleted here
    Services().UpdateAllPages();
    edit.Commit(61339);
    if (m.colourCount == 0) return -1;
    // The row to select is the lowest selected index, limited to the last remaining colour. With
    // {3, 4} chosen from 6 colours, 4 remain and row 3 is returned.
    return std::min(selected.front(), m.colourCount - 1);
}

// All three numbers must be read. Each is clamped to 0..255 and truncated, so "300 -5 127.9" gives
// 255, 0 and 127.
bool SetColourRGB(EditorProject& app, int colour, const std::string& text) {
    ModelRecord& m = app.Model();
    if (!Valid(m, colour)) return false;
    float v[3];
    if (platform::ScanC(text.c_str(), "%f %f %f", &v[0], &v[1], &v[2]) != 3) return false;
    ModelEdit edit(app);
    std::uint8_t* rgb[3] = {&m.colours[colour].r, &m.colours[colour].g, &m.colours[colour].b};
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(v[k])) return false;
        Clamp(&v[k], 0.0f, 255.0f);
        *rgb[k] = static_cast<std::uint8_t>(v[k]);
    }
    edit.Keep();
    return true;
}

// The alpha is clamped, so "1.5" stores 1.0 and "-2" stores 0.0.
bool SetColourAlpha(EditorProject& app, int colour, const std::string& text) {
    ModelRecord& m = app.Model();
    float a;
    if (!Valid(m, colour) || !ReadOne(text, a)) return false;
    ModelEdit edit(app);
    Clamp(&a, 0.0f, 1.0f);
    m.colours[colour].alpha = a;
    edit.Keep();
    return true;
}

bool SetColourMaterial(EditorProject& app, int colour, const std::string& text) {
    ModelRecord& m = app.Model();
    float v;
    if (!Valid(m, colour) || !ReadOne(text, v)) return false;
    // Any negative value becomes -1 (no material). Values from 0 up to 2 become 2, and values
    // above 500 become 500. So "-0.5" gives -1, "1" gives 2 and "600" gives 500.
    if (v < 0)
        v = -1.0f;
    else if (v < 2)
        v = 2.0f;
    else if (v > 500)
        v = 500.0f;
    ModelEdit edit(app);
    m.colours[colour].material = v;
    edit.Keep();
    return true;
}

// The delta is subtracted, so a negative delta raises the value. With red at 250 and delta -10 the
// result is 260, which is clamped to 255. The component must be 0, 1 or 2 (red, green, blue).
bool SpinColourComponent(EditorProject& app, int colour, int component, int delta) {
    ModelRecord& m = app.Model();
    if (!Valid(m, colour) || component < 0 || component > 2) return false;
    std::uint8_t* rgb[3] = {&m.colours[colour].r, &m.colours[colour].g, &m.colours[colour].b};
    int v = *rgb[component] - delta;
    ClampInt(&v, 0, 255);
    ModelEdit edit(app);
    *rgb[component] = static_cast<std::uint8_t>(v);
    edit.CommitMerged(61342);
    return true;
}

bool SpinColourAlpha(EditorProject& app, int colour, int delta) {
    ModelRecord& m = app.Model();
    if (!Valid(m, colour)) return false;
    // One spin step is 0.1 of alpha, also subtracted. Alpha 0.95 with delta -1 gives 1.05, which
    // is clamped to 1.0.
    float a = m.colours[colour].alpha - 0.1f * static_cast<float>(delta);
    Clamp(&a, 0.0f, 1.0f);
    ModelEdit edit(app);
    m.colours[colour].alpha = a;
    edit.CommitMerged(61343);
    return true;
}

// The step is subtracted from the material. From -1 with step -1 the result is 0, which is below 1
// while rising, so it becomes 2. From 2 with step 1 the result is 1, which is below 2 while
// falling, so it becomes -1; from -1 with step 1 the result is -2, which again gives -1. From 500
// with step -1 the result is 501, which is held at 500.
float StepMaterial(float material, int step) {
    float x = material - static_cast<float>(step);
    if (x < 1 && step < 0)
        x = 2;
    else if (x < 2 && step > 0)
        x = -1;
    else if (x > 500)
        x = 500;
    return x;
}

bool SpinColourMaterial(EditorProject& app, int colour, int delta) {
    ModelRecord& m = app.Model();
    if (!Valid(m, colour)) return false;
    ModelEdit edit(app);
    m.colours[colour].material = StepMaterial(m.colours[colour].material, delta);
    edit.CommitMerged(61344);
    return true;
}

// The alpha is stored as given, without clamping; invalid indices are skipped. A merged step is
// recorded only when at least one colour changed.
bool SetAlphaOfColours(EditorProject& app, const std::vector<int>& selected, float alpha) {
    ModelRecord& m = app.Model();
    ModelEdit edit(app);
    bool any = false;
    for (int c : selected)
        if (Valid(m, c)) {
            m.colours[c].alpha = alpha;
            any = true;
        }
    if (!any) return false;
    edit.CommitMerged(61343);
    return true;
}

bool SetTransparentColour(EditorProject& app, int item) {
    ModelRecord& m = app.Model();
    // Item 0 means no transparent colour, and item k means colour k - 1. With 4 colours, item 4
    // selects colour 3 and item 5 is refused.
    if (item < 0 || item > m.colourCount) return false;
    ModelEdit edit(app);
    m.transparentColour = item - 1;
    edit.Commit(61349);
    return true;
}

std::string ColourItemText(const ModelRecord& m, int colour) {
    if (!Valid(m, colour)) return {};
    const double alpha = m.colours[colour].alpha;
    // Indices are zero-padded to two digits once there are 11 or more colours. Colour 3 of 12
    // reads " C03, alpha= 0.5"; with 10 colours it reads " C3, alpha= 0.5".
    return m.colourCount >= 11 ? platform::FormatC(" C%02d, alpha= %3.1f", colour, alpha)
                               : platform::FormatC(" C%d, alpha= %3.1f", colour, alpha);
}

bool ApplyColourDialog(EditorProject& app, int selected, Rgb chosen, const std::vector<Rgb>& custom) {
    ModelRecord& m = app.Model();
    if (!Valid(m, selected)) return false;
    ModelEdit edit(app);
    bool any = false;
    // Only the first 16 colours are compared, and no more than both the table and the custom list
    // hold.
    for (int c = 0; c < 16 && c < m.colourCount && c < static_cast<int>(custom.size()); ++c) {
        ModelColour& col = m.colours[c];
        if (col.r == custom[c].r && col.g == custom[c].g && col.b == custom[c].b) continue;
        col.r = custom[c].r;
        col.g = custom[c].g;
        col.b = custom[c].b;
        any = true;
    }
    // The chosen colour goes into the selected colour only when no custom colour changed. If
    // custom colour 2 was edited, colour 2 is written and the chosen colour is ignored. A merged
    // step is recorded either way.
    if (!any) {
        m.colours[selected].r = chosen.r;
        m.colours[selected].g = chosen.g;
        m.colours[selected].b = chosen.b;
    }
    edit.CommitMerged(61350);
    return true;
}

bool ColourPick::Begin(EditorProject& app, int colour) {
    // A second Begin while a pick is running is refused, so the saved colour from the first Begin
    // is not overwritten.
    if (Active() || !Valid(app.Model(), colour)) return false;
    colour_ = colour;
    saved_ = app.Model().colours[colour];
    return true;
}

// Each Pick writes live with Keep; any number of picks can come before Accept or Cancel.
bool ColourPick::Pick(EditorProject& app, Rgb pixel) {
    ModelRecord& m = app.Model();
    if (!Active() || !Valid(m, colour_)) return false;
    ModelEdit edit(app);
    m.colours[colour_].r = pixel.r;
    m.colours[colour_].g = pixel.g;
    m.colours[colour_].b = pixel.b;
    edit.Keep();
    return true;
}

void ColourPick::Accept(EditorProject& app) {
    if (!Active()) return;
    // The pick ends before the step is recorded, so the step holds the last picked colour and the
    // saved copy is dropped.
    colour_ = -1;
    RecordStep(app, 61342);
}

void ColourPick::Cancel(EditorProject& app) {
    if (!Active()) return;
    // The saved colour is put back only if its index is still inside the table. The pick ends in
    // any case, and Keep means no step is recorded.
    if (Valid(app.Model(), colour_)) {
        ModelEdit edit(app);
        app.Model().colours[colour_] = saved_;
        edit.Keep();
    }
    colour_ = -1;
}
