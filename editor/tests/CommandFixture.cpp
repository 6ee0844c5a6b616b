/*
 * Builds a fresh editor for each command test and takes it down again. SetUp clears the global
 * model, its snapshot and the scene, then creates the application, main frame and 3D view. It
 * binds the command set and installs the fake pages and views and the scripted message boxes and
 * file dialogs as the hooks the commands call. TearDown detaches those hooks and resets the model
 * while the application still exists. AddPoint, AddFace and AddWheel write straight into the
 * global model record with no undo entry, and Run and State go through the application's command
 * table.
 */
#include "CommandFixture.h"

#include <QApplication>

#include <cstring>

#include "editor/EditorCommands.h"
#include "editor/EditorResources.h"
#include "editor/MainFrame.h"
#include "editor/View3D.h"
#include "editor/tests/EditorTestApp.h"
#include "modeldata/WheelCylinderOps.h"
#include "platform/base/Profile.h"
#include "platform/ui/Resources.h"

void CommandFixture::SetUp() {
    // New fakes each time, so a test that calls TearDown and SetUp again starts with no recorded
    // actions, selected rows or definitions.
    pages = FakePages();
    views = FakeViews();
    platform::SetAppMessages(&messages);
    platform::SetAppFileDialogs(&dialogs);
    platform::AppProfile().SetPath(".\\TOQ.INI");
    ClearModel(model);
    ClearModel(modelSnapshot);
    theScene.Clear();
    app = std::make_unique<CEditorApp>();
    app->m_pMainWnd = std::make_unique<CMainFrame>(*app);
    // The view is created here, handed to the application's owning pointer, and copied as a plain
    // pointer into theView3D, so it lives exactly as long as app.
    view = new CView3D(false);
    app->m_pView3D.reset(view);
    theView3D = view;
    view->CreateScene();
    // The device and viewport must be created (zero return) before the background is set or any
    // command draws.
    ASSERT_EQ(view->CreateDeviceAndViewport(400, 300), 0);
    view->SetBackground();
    ModelReady = 1;
    app->data.ViewFlags = 287;
    app->m_bMirrorMove = 1;
    app->commands.SetResources(&platform::AppResources());
    BindEditorCommands(*app);
    SetPageHooks(&pages);
    SetPageCommands(&pages);
    SetViewsHooks(&views);
    app->undo.Reset();
    ExportModelTypeQuestion() = [](int current) { return current; }; // the type as it stands
}

void CommandFixture::TearDown() {
    ExportModelTypeQuestion() = nullptr;
    SetPageHooks(nullptr);
    SetPageCommands(nullptr);
    SetViewsHooks(nullptr);
    ClickedTexturePath().clear();
    app->ResetModel(); // releases the scene the commands built
    app.reset();
    ModelReady = 0;
    platform::SetAppMessages(nullptr);
    platform::SetAppFileDialogs(nullptr);
}

int CommandFixture::AddPoint(float x, float y, float z, int function) {
    // Takes the slot at pointCount and returns its index, so on a cleared model the first point is
    // 0 and the next 1; the memset clears every field not set below.
    ModelPoint& p = model.points[model.pointCount];
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    p.x = p.localX = x;
    p.y = p.localY = y;
    p.z = p.localZ = z;
    p.SpecialFunction = function;
    p.reference = REF_NONE;
    p.marker = p.pickIndex = -1;
    return model.pointCount++;
}

int CommandFixture::AddFace(std::initializer_list<int> corners, int colour) {
    ModelGroup& g = model.groups[model.groupCount];
    std::memset(static_cast<void*>(&g), 0, sizeof g);
    g.GroupType = GROUP_FACE;
    g.colour = static_cast<std::uint8_t>(colour);
    g.g.f.count = static_cast<std::uint8_t>(corners.size());
    g.g.f.secondColour = COLOUR_NONE;
    // Corners go into the shared pool: the reference is the pool's current count, then each index
    // is appended, so a quad added to an empty pool fills entries 0 to 3 and the next face starts
    // at 4; the corner count is kept in one byte.
    g.g.f.corners = PoolRef::At(model.pool.count);
    for (int c : corners)
        model.pool.data[model.pool.count++] = c;
    return model.groupCount++;
}

int CommandFixture::AddWheel(int centre) {
    return AddWheelGroup(model, centre);
}

bool CommandFixture::Run(int id) {
    return app->commands.Execute(id);
}

platform::CommandState CommandFixture::State(int id) {
    return app->commands.Query(id);
}
