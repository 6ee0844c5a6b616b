// Coordinates typed on the point page of the editor's own sheet, over a 3D view that rebuilds after
// every change as the program's does: a value typed key by key ends where the whole value typed at
// once puts the points, for a control surface's hinge point and for a point others refer to.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor-pages/ModPage.h"
#include "editor-pages/PointPage.h"
#include "editor/EditorApp.h"
#include "editor/MainFrame.h"
#include "editor/ModelSheet.h"
#include "editor/Scene3D.h"
#include "editor/View3D.h"
#include "editor/tests/EditorTestApp.h"
#include "modeldata/ModelRecord.h"
#include "modeldata/ObjectOps.h"
#include "platform/base/Profile.h"
#include "platform/base/tests/TempDir.h"
#include "platform/ui/MessageService.h"

namespace {

// The right aileron: hinge point 1 is the point farther from the model's z axis.
constexpr int kAileron = 1536;

int Add(float x, float y, float z, int function = 0, int reference = REF_NONE) {
    ModelPoint& p = model.points[model.pointCount];
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    p.x = p.localX = x;
    p.y = p.localY = y;
    p.z = p.localZ = z;
    p.SpecialFunction = function;
    p.reference = reference;
    p.marker = p.pickIndex = -1;
    return model.pointCount++;
}

// What the typing decides: every point's place and reference, and the surfaces' hinges.
struct Outcome {
    std::vector<std::string> points;
    std::vector<std::string> hinges;
    bool operator==(const Outcome&) const = default;
};
Outcome Now() {
    Outcome o;
    for (int i = 0; i < model.pointCount; ++i) {
        const ModelPoint& p = model.points[i];
        char line[96];
        std::snprintf(line, sizeof line, ".%d (%.1f %.1f %.1f) ref %d", i, p.x * 1000.0, p.y * 1000.0,
                      p.z * 1000.0, p.reference);
        o.points.push_back(line);
    }
    for (const ModelRudder& r : model.rudders)
        if (r.trailing >= 0)
            o.hinges.push_back(std::to_string(r.hinge1) + " " + std::to_string(r.hinge2) + " " +
                               std::to_string(r.trailing) + " " + std::to_string(r.defined));
    return o;
}
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    for (const std::string& p : o.points)
        out << "\n  " << p;
    for (const std::string& h : o.hinges)
        out << "\n  hinge " << h;
    return out;
}

class PointTyping : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetAppMessages(&messages);
        platform::AppProfile().SetPath(".\\TOQ.INI");
        ClearModel(model);
        ClearModel(modelSnapshot);
        theScene.Clear();
        app = std::make_unique<CEditorApp>();
        app->m_pMainWnd = std::make_unique<CMainFrame>(*app);
        auto* view = new CView3D(false);
        app->m_pView3D.reset(view);
        theView3D = view;
        view->CreateScene();
        ASSERT_EQ(view->CreateDeviceAndViewport(400, 300), 0);
        view->SetBackground();
        ModelReady = 1;
        app->data.ViewFlags = 287;
        app->m_bMirrorMove = 1;
    }
    void TearDown() override {
        app->DestroyModelSheet();
        app->ResetModel();
        app.reset();
        ModelReady = 0;
        platform::SetAppMessages(nullptr);
    }
    // The model built, its sheet made and shown, the undo history started on it.
    void Open() {
        modelSnapshot.pointCount = -1;
        ::RefreshModel3D();
        app->CreateModelSheet();
        app->m_pModData->show();
        app->undo.Reset();
        page = ModelPageAs<CModP>(ModelPage::Point);
        ASSERT_NE(page, nullptr);
        startPoints.assign(model.points, model.points + model.pointCount);
        std::memcpy(startRudders, model.rudders, sizeof startRudders);
    }
    // Back to the model as opened (its points and surfaces; the scene is built anew), the page
    // showing `point`.
    void Reopen(int point) {
        std::copy(startPoints.begin(), startPoints.end(), model.points);
        model.pointCount = static_cast<int>(startPoints.size());
        std::memcpy(model.rudders, startRudders, sizeof startRudders);
        modelSnapshot.pointCount = -1;
        ::RefreshModel3D();
        page->SelectPoint(point);
    }
    // The point's coordinate edit with the focus, the field `field` (0 x, 1 y, 2 z) selected.
    QLineEdit* SelectField(int point, int field) {
        page->SelectPoint(point);
        QLineEdit* edit = page->coordinates;
        edit->setFocus();
        QApplication::processEvents();
        // "%5.0f %5.0f %5.0f ": each field five characters and a blank.
        edit->setSelection(6 * field, 5);
        return edit;
    }
    static void Key(QLineEdit* edit, QChar c) {
        const int key = c == '-' ? Qt::Key_Minus : c == ' ' ? Qt::Key_Space : Qt::Key_0 + (c.unicode() - '0');
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &release);
        QApplication::processEvents();
    }
    // The field of `point` typed key by key, and typed at once, from the same model: the outcomes.
    void TypeBothWays(int point, int field, const QString& value, Outcome& byKeys, Outcome& atOnce) {
        Reopen(point);
        QLineEdit* edit = SelectField(point, field);
        for (QChar c : value)
            Key(edit, c);
        const QString typed = edit->text();
        byKeys = Now();
        Reopen(point);
        edit = SelectField(point, field);
        edit->insert(value);
        ASSERT_EQ(edit->text(), typed);
        atOnce = Now();
    }

    testing_support::TempDir tmp;
    platform::ScriptedMessageService messages;
    std::unique_ptr<CEditorApp> app;
    std::vector<ModelPoint> startPoints;
    ModelRudder startRudders[MODEL_RUDDERS] = {};
    CModP* page = nullptr;
};

// The aileron's hinge point 1 gets a new x. Typed key by key its x passes -6 mm, where it is nearer
// the model's axis than hinge point 2: the rebuild after that key makes the other point hinge point 1
// and hangs the surface on it. The keys after it must not leave the surface on the other point, nor
// the points that followed the hinge where the passing values put them.
TEST_F(PointTyping, AHingePointTypedKeyByKeyEndsAsTypedAtOnce) {
    const int h1 = Add(-0.600f, 0.020f, -0.100f, kAileron);
    const int h2 = Add(-0.200f, 0.020f, -0.100f, kAileron, h1);
    const int trailing = Add(-0.400f, 0.020f, -0.180f, kAileron, h1);
    Add(-0.450f, 0.020f, -0.150f, kAileron, h1);
    model.points[h1].reference = h1;
    model.rudders[0].hinge1 = h1;
    model.rudders[0].hinge2 = h2;
    model.rudders[0].trailing = trailing;
    model.rudders[0].defined = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(model.rudders[0].hinge1, h1) << "the model does not start with the hinge as built";
    Outcome byKeys, atOnce;
    ASSERT_NO_FATAL_FAILURE(TypeBothWays(h1, 0, "-650", byKeys, atOnce));
    EXPECT_EQ(byKeys, atOnce) << "key by key:" << byKeys << "\nat once:" << atOnce;
    EXPECT_EQ(atOnce.points[3], ".3 (-500.0 20.0 -150.0) ref 0") << atOnce;
    // The whole coordinate typed anew, key by key: the same.
    ASSERT_NO_FATAL_FAILURE(TypeBothWays(h1, 2, "-385", byKeys, atOnce));
    EXPECT_EQ(byKeys, atOnce) << "key by key:" << byKeys << "\nat once:" << atOnce;
}

// A point that others refer to (a gear leg's points) and that an imported part hangs on: typed key
// by key, everything on it ends where the whole value puts it.
TEST_F(PointTyping, AReferencePointTypedKeyByKeyEndsAsTypedAtOnce) {
    const int leg = Add(0.100f, -0.050f, 0.200f, 32);
    model.points[leg].reference = leg;
    Add(0.100f, -0.150f, 0.200f, 64, leg);
    Add(0.120f, -0.150f, 0.230f, 64, leg);
    Add(0.300f, 0.000f, 0.000f);
    // The imported part: two points of its own, placed from the leg's point.
    ModelObject& part = model.objects[0];
    std::memset(static_cast<void*>(&part), 0, sizeof part);
    part.reference = leg;
    part.scale = {1, 1, 1};
    part.firstPoint = Add(0.150f, -0.100f, 0.250f);
    Add(0.160f, -0.120f, 0.180f);
    part.pointCount = 2;
    std::snprintf(part.fileName, sizeof part.fileName, "Objekte\\Rad.MOD");
    model.objectCount = 1;
    ASSERT_TRUE(UpdateLocalCoords(model, part.firstPoint) && UpdateLocalCoords(model, part.firstPoint + 1));
    ASSERT_NO_FATAL_FAILURE(Open());
    for (const auto& [field, value] : {std::pair{1, QString("-75")}, std::pair{0, QString("-40")}}) {
        Outcome byKeys, atOnce;
        ASSERT_NO_FATAL_FAILURE(TypeBothWays(leg, field, value, byKeys, atOnce));
        EXPECT_EQ(byKeys, atOnce) << "field " << field << " key by key:" << byKeys << "\nat once:" << atOnce;
    }
}

} // namespace
