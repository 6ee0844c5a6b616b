// The full-screen flight: the render view alone over the screen with the device reset to the chosen
// mode's size (a render resolution here; the desktop's own mode is never changed), and the way back.
#include "engine/DX.h"
#include "flight/Sim.h"
#include "platform/ui/MessageService.h"
#include "scenery/SceneryValues.h"
#include "scenery/WorldSetup.h"
#include "simulator/AppState.h"
#include "simulator/MainFrame.h"
#include "simulator/SimApp.h"
#include "simulator/SimView.h"
#include "simulator/TransmitterDialogs.h"

#include <QApplication>
#include <QWidget>

namespace {

// The panorama draws its foreground through the stencil: a change between a depth format with stencil
// and one without needs the panorama built again.
bool HasStencil(platform::D3DFORMAT f) {
    return f == platform::D3DFMT_D24S8;
}

void CloseChannelMonitors() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* monitor = qobject_cast<CKanalanzeigeDlg*>(w)) monitor->close();
}

} // namespace

bool CSimApp::EnterFullScreen() {
    CloseChannelMonitors();
    windowedParams_ = choice_.presentParams;
    windowedAdapter_ = choice_.activeAdapter;
    windowedDevice_ = choice_.ActiveAdapter() ? choice_.ActiveAdapter()->activeDevice : 0;
    const platform::D3DFORMAT oldDepth = choice_.presentParams.AutoDepthStencilFormat;
    DeviceReady = 0;
    Renderer.ReleaseDeviceObjects();
    frame_->EnterFullScreen();
    // The view takes the screen before the device is reset on it.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    CSimView* view = frame_->View();
    platform::D3DPRESENT_PARAMETERS pp{};
    bool ok = device_ &&
              FullScreenPresentParams(choice_, FullScreenModeIndex, static_cast<platform::HWND>(view), &pp);
    const D3DDeviceEntry* selected = choice_.SelectedDevice();
    fullScreenOwnDevice_ = ok && (choice_.selectedAdapter != windowedAdapter_ ||
                                  choice_.SelectedAdapter()->selectedDevice != windowedDevice_);
    if (ok && !fullScreenOwnDevice_) {
        ok = platform::SUCCEEDED(device_->Reset(&pp));
    } else if (ok) {
        ReleaseWorld();
        ReleaseDevice();
        ok = platform::SUCCEEDED(d3d_->CreateDevice(choice_.selectedAdapter, selected->deviceType,
                                                    static_cast<platform::HWND>(view),
                                                    selected->modes.front().behavior, &pp, device_.Put())) &&
             device_;
        if (ok) {
            Renderer.SetDevice(device_);
            device_->GetDeviceCaps(&Renderer.caps);
            InitWorld(device_);
            AfterSceneryBuild(CurrentModel && CurrentModel->pointCount > 0 ? kSceneryOk
                                                                           : kSceneryModelMissing);
        }
    }
    if (!ok) {
        SwitchFullScreen();
        return false;
    }
    choice_.presentParams = pp;
    Renderer.ClearAndPresent(0xFF000000);
    Renderer.RestoreDeviceObjects();
    if (PanoramaMode && HasStencil(oldDepth) != HasStencil(pp.AutoDepthStencilFormat)) {
        SceneryRebuild = 1;
        BuildScenery();
    }
    const int w = static_cast<int>(pp.BackBufferWidth), h = static_cast<int>(pp.BackBufferHeight);
    RenderViewRect = {0, 0, w - 1, h - 1, w, h};
    services_.viewBottom = RenderViewRect.bottom;
    // The view covers the screen: the pointer cannot leave it, and it stays hidden over the flight.
    view->setMouseGrabEnabled(true);
    DeviceReady = 1;
    return true;
}

void CSimApp::SwitchFullScreen() {
    const platform::D3DFORMAT fullDepth = choice_.presentParams.AutoDepthStencilFormat;
    DeviceReady = 0;
    choice_.presentParams = windowedParams_;
    choice_.activeAdapter = windowedAdapter_;
    if (windowedAdapter_ < choice_.adapters.size())
        choice_.adapters[windowedAdapter_].activeDevice = windowedDevice_;
    frame_->View()->setMouseGrabEnabled(false);
    frame_->LeaveFullScreen();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (fullScreenOwnDevice_) {
        fullScreenOwnDevice_ = false;
        ReleaseWorld();
        ReleaseDevice();
        if (!CreateDevice()) return; // nothing to draw on: DeviceReady stays 0
        device_->Clear(0, nullptr, platform::D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        InitWorld(device_);
        AfterSceneryBuild(CurrentModel && CurrentModel->pointCount > 0 ? kSceneryOk : kSceneryModelMissing);
        DeviceReady = 1;
        ResetSimulation();
        SimulationStep();
    } else if (device_) {
        Renderer.ReleaseDeviceObjects();
        CSimView* view = frame_->View();
        const QSize px = view->size() * view->devicePixelRatio();
        ResetToWindow(*device_, choice_, windowedParams_, px.width(), px.height());
        device_->Clear(0, nullptr, platform::D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        Renderer.RestoreDeviceObjects();
        DeviceReady = 1;
        if (PanoramaMode &&
            HasStencil(fullDepth) != HasStencil(choice_.presentParams.AutoDepthStencilFormat)) {
            SceneryRebuild = 1;
            BuildScenery();
        }
        Simulation.UpdatePilotView();
    }
    UpdateRenderViewRect();
    // The window shows the full-screen frame's top-left corner until something draws: its size events
    // came while the device was being reset, and the back buffer already has the view's size.
    if (!SimRunning) Renderer.RenderFrame(1);
}

void CSimApp::ReportFullScreenFailure() {
    platform::AppMessages().Show(61206, platform::MessageButtons::Ok, platform::MessageIcon::Stop);
    SimFullScreen = 0;
    FullScreenModeIndex = -1;
}
