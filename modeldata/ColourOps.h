#pragma once
// The colour page's operations on the colour table: insert, duplicate, delete with the cascade
// over everything that uses a colour, the edits of red, green, blue, alpha and material, and the
// transparent texture colour.
#include <functional>
#include <string>
#include <vector>

#include "modeldata/EditorProject.h"
#include "modeldata/ModelRecord.h"

// The views collection's texture colours (one per defined view). Without hooks the editor's
// services (ModelServices::ViewCount and its neighbours) are used.
struct ViewColourHooks {
    std::function<int()> count;            // defined views
    std::function<int(int view)> colourOf; // texture colour of a view
    std::function<void(int view, int colour)> setColour;
};

// A view's texture colour as the pages may use it: an index outside the table (a damaged project)
// counts as colour 1.
int CheckedViewColour(const ModelRecord& m, int colour);

// Deletes colour c (0 too, for the export): groups and rotors using it go, later colours move
// down, every colour index follows; the transparent colour c becomes none, a view's texture
// colour c becomes 1.
void DeleteColourRenumbered(ModelRecord& m, int c, const ViewColourHooks& views);

// Insert: the next slot as it is, with material 50 when it has none (61345); -1 with 256 colours.
int InsertColour(EditorProject& app);
// Duplicates the selected colours (top down) while fewer than 256 exist (61341); returns the
// first copy or -1 when nothing was copied.
int DuplicateColours(EditorProject& app, std::vector<int> selected);
// Deletes the selected colours (colour 0 is kept) after question 61346 or 61347 when any is
// used (anything but OK changes nothing). Step 61339. Returns the row to select, or -1.
int DeleteColours(EditorProject& app, std::vector<int> selected, const ViewColourHooks& views = {});

// Live edits (RecordStep 61342, 61343, 61344 at the end of the edit).
bool SetColourRGB(EditorProject& app, int colour, const std::string& text);      // "%f %f %f", 0..255
bool SetColourAlpha(EditorProject& app, int colour, const std::string& text);    // 0..1
bool SetColourMaterial(EditorProject& app, int colour, const std::string& text); // -1, or 2..500
// Spins (merged steps): component 0..2 by 1; alpha by 0.1; material by its rule.
bool SpinColourComponent(EditorProject& app, int colour, int component, int delta);
bool SpinColourAlpha(EditorProject& app, int colour, int delta);
bool SpinColourMaterial(EditorProject& app, int colour, int delta);
// "0= transparent" and "1= undurchsichtig" for every selected colour; merged step 61343.
bool SetAlphaOfColours(EditorProject& app, const std::vector<int>& selected, float alpha);
// The transparency combo: item 0 none, item k colour k - 1. Step 61349.
bool SetTransparentColour(EditorProject& app, int item);
// The material spin's rule: up from -1 gives 2, down from 2 gives -1, 500 is the top.
float StepMaterial(float material, int step);
// The colour combo's item text: " C%d, alpha= %3.1f" (" C%02d, ..." from 11 colours on).
std::string ColourItemText(const ModelRecord& m, int colour);

// The colour dialog after OK: every custom colour (colours 0 to 15 as far as they exist) that now
// differs from its table colour is written back; only when none differs, the chosen colour
// replaces the selected colour. Merged step 61350.
struct Rgb {
    std::uint8_t r, g, b;
};
bool ApplyColourDialog(EditorProject& app, int selected, Rgb chosen, const std::vector<Rgb>& custom);

// The eyedropper: Begin saves the colour, Pick writes a screen pixel into it (live), Accept records
// 61342, Cancel puts the saved colour back without a step.
class ColourPick {
  public:
    bool Begin(EditorProject& app, int colour);
    bool Pick(EditorProject& app, Rgb pixel);
    void Accept(EditorProject& app);
    void Cancel(EditorProject& app);
    bool Active() const { return colour_ >= 0; }

  private:
    int colour_ = -1;
    ModelColour saved_{};
};
