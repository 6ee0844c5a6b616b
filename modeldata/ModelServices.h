#pragma once
// What the model data needs of the editor's application, views and pages, as one narrow
// interface with null defaults. The editor installs its implementation at start-up; tests
// install scripted ones. Nothing here touches Qt or GL.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::rm {
class RmObject;
class RmFrame;
class RmVisual;
class RmTexture;
} // namespace platform::rm

// Message box flags and answers, with the Windows values. In a namespace of their own so that
// they never meet the user interface's names of the same values.
namespace ModelBox {
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_ICONSTOP = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
} // namespace ModelBox

// The selected row of each model page, kept across a project reload.
struct PageSelections {
    int colour = -1, point = -1, face = -1, wheel = -1, rudder = -1, cylinder = -1, rotor = -1, object = -1,
        gear = -1;
};

struct ProjectWindows; // ProjectFile.h

class ModelServices {
  public:
    virtual ~ModelServices() = default;

    // Message sink: `text` is the text of string `id` in the language in force, formatted (ModelText);
    // the answer is IDOK, IDYES, IDNO or IDCANCEL. Without a user interface questions are answered Yes.
    virtual int Message(int id, const std::string& text, unsigned flags);

    // Retained-mode objects kept in the model record (all null without a 3D view).
    virtual void RmRelease(platform::rm::RmObject* /*object*/) {}
    virtual void RmDeleteVisual(platform::rm::RmFrame* /*frame*/, platform::rm::RmVisual* /*visual*/) {}
    virtual void RmDeleteChildFrame(platform::rm::RmFrame* /*parent*/, platform::rm::RmFrame* /*child*/) {}
    // Loads an already validated bitmap file as a texture; false when the engine refuses it.
    virtual bool RmLoadTexture(const std::string& /*path*/, bool /*transparent*/, std::uint32_t /*keyColour*/,
                               platform::rm::RmTexture** texture) {
        *texture = nullptr;
        return true;
    }
    // The same from the bytes just written to `path`, which the file holds: the editor decodes them without
    // reading the file back. By default the file is read.
    virtual bool RmLoadWrittenTexture(const std::string& path, std::string_view /*bytes*/, bool transparent,
                                      std::uint32_t keyColour, platform::rm::RmTexture** texture) {
        return RmLoadTexture(path, transparent, keyColour, texture);
    }
    virtual bool View3DExists() { return false; }
    virtual void ReleaseAxes() {} // detach and release the coordinate axes of the 3D view
    virtual void RefreshModel3D() {}

    // Pages and windows.
    virtual void UpdateAllPages() {}
    virtual void GetPageSelections(PageSelections& /*out*/) {}
    virtual void RestorePageSelections(const PageSelections& /*in*/) {}
    virtual void LockWindowUpdates(bool /*lock*/) {}
    virtual void WaitCursor(bool /*on*/) {}
    virtual void ClearPointList() {}
    virtual void DeleteAllViews() {}
    virtual void CloseBitmapWindow() {}
    virtual void SetProjectLoaded(bool /*loaded*/) {}
    // Window placements and stacking positions for the project file (defaults: none).
    virtual void CollectWindows(ProjectWindows& /*out*/) {}
    virtual void ApplyWindows(const ProjectWindows& /*in*/, bool /*undoFile*/) {}
    // A project's windows as its file holds them, before ApplyWindows gets them fitted to the main
    // frame's client area as it is now.
    virtual void WindowsAsStored(const ProjectWindows& /*stored*/) {}
    virtual void SetMainWindowTitle(const std::string& /*title*/) {}
    // The main frame's client area, to fit stored window positions (0 x 0: no fitting).
    virtual void MainClientSize(int& width, int& height) { width = height = 0; }
    // Shows point j selected on the points page with point k scrolled into view (export checks).
    virtual void ShowPointPair(int /*j*/, int /*k*/) {}
    // The Save As command of the application; false when cancelled or failed.
    virtual bool RunSaveAs() { return false; }
    // A text of the string table (German built in); empty when unknown.
    virtual std::string LoadString(int /*id*/) { return {}; }

    // The defined views' texture colours (a colour index per view), renumbered with the colours.
    virtual int ViewCount() { return 0; }
    virtual int ViewTextureColour(int /*view*/) { return -1; }
    virtual void SetViewTextureColour(int /*view*/, int /*colour*/) {}

    // The editor's settings file.
    virtual void WriteProfileString(const std::string& /*section*/, const std::string& /*key*/,
                                    const std::string& /*value*/) {}
};

ModelServices& Services();
// nullptr restores the null services.
void SetServices(ModelServices* services);
