/*
 * Answers the scene build's texture queries from the views collection, looking each view up by its
 * code. Repaints go to defined views that have a window.
 */
#include "editor/PhotoScene.h"

#include "editor/PhotoState.h"
#include "editor/TextureWnd.h"
#include "modeldata/Views.h"

bool ViewsSceneSource::ViewExists(int viewCode) {
    return views_.FindView(viewCode) != nullptr;
}

bool ViewsSceneSource::TexCoord(int viewCode, const Vector3& p, int& u, int& v) {
    return views_.GetTexCoord(views_.FindView(viewCode), p, u, v);
}

bool ViewsSceneSource::TexCoordUV(int viewCode, const Vector3& p, float& tu, float& tv) {
    return views_.GetTexCoordUV(views_.FindView(viewCode), p, tu, tv);
}

bool ViewsSceneSource::ProjectPoint(int viewCode, const Vector3& p, float& x, float& y) {
    const ViewRecord* v = views_.FindView(viewCode);
    DPoint q;
    // A missing view or a failed projection leaves x and y unchanged and returns false.
    if (!v || !views_.ProjectPoint(views_.SlotOf(v), p, q)) return false;
    // The projected point is offset by the view rectangle's top-left corner. For example, q.x 12
    // in a view whose left edge is 300 gives x 312.
    x = static_cast<float>(v->rect.left + q.x);
    y = static_cast<float>(v->rect.top + q.y);
    return true;
}

void ViewsSceneSource::ModelChanged() {
    for (ViewRecord& v : views_.All())
        if (v.Defined() && v.window) v.window->InvalidateView();
}

void ViewsSceneSource::InvalidateBitmapWindow() {
    if (Photo().textureWnd) Photo().textureWnd->update();
}
