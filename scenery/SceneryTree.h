#pragma once
// The scenery selection's logic: the folder tree of "Umwelt\Wlp" with one entry per scenery (a folder that
// holds exactly one .wlp file and no other subfolder than ".AX" stands for it), and the choice between the
// 3D world and a scenery that the selection dialog shows.
#include <functional>
#include <string>
#include <vector>

constexpr int kMaxSceneries = 500;
constexpr int kSceneryFolderData = -1; // the root and plain folders
constexpr int kWorld3DData = -2;       // the 3D-world entry

struct SceneryTreeItem {
    std::string text;
    int data = kSceneryFolderData; // scenery number, or one of the two values above
    int parent = -1;               // item index, -1 for the root
};

struct SceneryTree {
    std::vector<SceneryTreeItem> items; // 0: the root, 1: the 3D world
    std::vector<std::string> paths;     // per scenery number, relative to the working folder
    std::vector<int> sceneryItem;       // per scenery number, its item
    std::vector<std::string> leftOut;   // the sceneries not offered, by their paths
};

// Scans `folder` (the working folder's "Umwelt\Wlp"); `rootText` and `worldText` are the texts of the two
// fixed entries. Lists at most kMaxSceneries sceneries. A scenery whose path `keepable` refuses (one the
// settings cannot keep as it is) is not offered but named in `leftOut`.
SceneryTree ScanSceneries(const std::string& folder, const std::string& rootText, const std::string& worldText,
                          const std::function<bool(const std::string& path)>& keepable = {});

// What the dialog's selection means: the chosen path or the 3D world, and whether OK is enabled.
class SceneryChoice {
  public:
    explicit SceneryChoice(const SceneryTree& tree) : tree_(tree) {}
    // The initial selection: the scenery `pano` names in panorama mode, else the 3D world. The item to
    // select, -1 for none.
    int Init(bool panoramaMode, const std::string& pano);
    // A new selection; `byUser` when the mouse or the keyboard made it.
    void Select(int item, bool byUser);
    // A double click ends the dialog with OK.
    bool DoubleClickAccepts() const;
    bool OkEnabled() const { return !path_.empty() || world_; }
    const std::string& Path() const { return path_; }
    bool World() const { return world_; }

  private:
    const SceneryTree& tree_;
    int item_ = -1;
    std::string path_;
    bool world_ = false;
};
