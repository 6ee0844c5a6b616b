#pragma once
// The photogrammetry commands of the editor: opening the multi-view bitmap, defining views,
// inserting isolines and isopoints, renaming further views, and the windows that go with them.
#include <functional>
#include <string>

class CEditorApp;
class CTextureWnd;
class CViewWnd;
class QMenu;
class QWidget;
struct ViewRecord;

enum PhotoCommandId : int {
    ID_OPEN_MULTIVIEW = 32774,
    ID_DEFINE_LEFT = 32775,
    ID_DEFINE_RIGHT = 32776,
    ID_DEFINE_TOP = 32777,
    ID_DEFINE_BOTTOM = 32778,
    ID_DEFINE_FRONT = 32779,
    ID_DEFINE_BACK = 32780,
    ID_DEFINE_FURTHER_SIDE = 32781,
    ID_DEFINE_FURTHER_TOP = 32782,
    ID_DEFINE_FURTHER_FRONT = 32783,
    ID_ISOLINE_X = 32790,
    ID_ISOLINE_Y = 32791,
    ID_ISOLINE_Z = 32792,
    ID_RENAME_VIEW = 32804,
    ID_INSERT_ISOPOINT = 32806,
};

// Binds the commands above (those the command set has not bound) and adds their menu.
void RegisterPhotoCommands(CEditorApp& app);
// Connects the views collection to the windows (project reads, resets, repaints).
void InstallPhotoHooks(CEditorApp& app);

// Opens `chosen` (a full path) as the multi-view bitmap, as the command does after its dialog.
bool OpenMultiViewBitmapFile(CEditorApp& app, const std::string& chosen);
void OpenMultiViewBitmap(CEditorApp& app);
// The model-type question after a first bitmap (dialog 138); tests replace it. 1: aeroplane.
std::function<int()>& PhotoModelTypeQuestion();
bool CanDefineView(CEditorApp& app, int id);
void OnDefineView(CEditorApp& app, int code);
// Ends a view definition in any phase as Escape does: the view being defined is deleted.
void EndViewDefinition(CEditorApp& app);
void OnInsertIsoLine(CEditorApp& app, int axis);
void OnInsertIsoPoint(CEditorApp& app);
bool RenameView(CEditorApp& app, const std::string& name); // the active further view
void OnRenameView(CEditorApp& app);

// The idle step: a complete rectangle gets its view window.
void PhotoIdle(CEditorApp& app);
CViewWnd* CreateViewWindow(CEditorApp& app, int slot);
void ShowViewWindow(ViewRecord& view);
void RebuildViewPictures(CEditorApp& app);
CTextureWnd* OpenTextureWindow(CEditorApp& app);

QMenu* BuildDefineViewMenu(CEditorApp& app, QWidget* parent);
QMenu* BuildViewMenu(CEditorApp& app, QWidget* parent);
