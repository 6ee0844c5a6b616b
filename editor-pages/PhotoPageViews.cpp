/*
 * Connects the application's views to the shared texture-view support. A static initializer fills
 * PageTextureViews with the view-list function and a colour getter and setter keyed by view code,
 * and FaceTextureColours returns the same pair. Views are always read from the application's
 * current project.
 */
#include "editor-pages/PhotoPageViews.h"

#include "editor-pages/ElementPageSupport.h"
#include "editor-pages/ModPage.h"
#include "modeldata/Views.h"

namespace {

// -1 stands for "no view with this code".
int ColourOf(int code) {
    const ViewRecord* v = CModPage::App().m_Views.FindView(code);
    return v ? v->textureColour : -1;
}

// A code with no view is ignored.
void SetColourOf(int code, int colour) {
    if (ViewRecord* v = CModPage::App().m_Views.FindView(code)) v->textureColour = colour;
}

// The wheel page reads the views through the shared page support.
const bool installed = [] {
    TextureViews& t = PageTextureViews();
    t.list = TextureViewList;
    t.colours = {ColourOf, SetColourOf};
    return true;
}();

} // namespace

std::vector<std::pair<int, std::string>> TextureViewList() {
    (void)installed;
    std::vector<std::pair<int, std::string>> out;
    for (const ViewRecord& v : CModPage::App().m_Views.All())
        if (v.Defined()) out.emplace_back(v.code, v.name);
    return out;
}

std::string TextureSourceText(int source) {
    return CModPage::App().m_Views.GetViewName(source);
}

FaceViewColours FaceTextureColours() {
    return {ColourOf, SetColourOf};
}
