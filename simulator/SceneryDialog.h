#pragma once
// The scenery selection (F3): the dialog with the tree of installed sceneries and the 3D world, and the
// command that rebuilds the scenery with its fall-backs.
#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "scenery/SceneryTree.h"
#include "scenery/WorldSetup.h"

class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;

class CSzenerieSelDlg : public QDialog {
  public:
    CSzenerieSelDlg(SceneryTree tree, bool panoramaMode, const std::string& pano,
                    std::function<void(const std::string&)> help, QWidget* parent = nullptr);
    const std::string& SelectedPath() const { return choice_.Path(); }
    bool World3D() const { return choice_.World(); }

    QTreeWidget* tree = nullptr;
    QPushButton* ok = nullptr;
    std::vector<QTreeWidgetItem*> items; // by tree item index

  private:
    void Changed(QTreeWidgetItem* item, bool byUser);
    SceneryTree tree_;
    SceneryChoice choice_{tree_};
};

// What the selection command needs of the program.
struct ScenerySelectionServices {
    std::function<bool(std::string& path, bool& world)> runDialog; // false: cancelled
    std::function<void()> drawFrame;
    // The build with its fall-backs: to `previous`, then to the 3D world (BuildSceneryOrFallBack).
    std::function<int(const ScenerySetting* previous)> buildScenery;
    std::function<void()> resetAndStep;
};

// The command's flow after the flight stopped: the dialog, the scenery's settings, the build with its
// fall-backs (the previous scenery, then the 3D world) and the panorama's wind.
void SelectScenery(const ScenerySelectionServices& services);

// The panorama load's side of the program: the splitting progress (a modal progress dialog that polls the
// worker), messages and the status line.
class PanoHost;
PanoHost& ProgramPanoHost();
