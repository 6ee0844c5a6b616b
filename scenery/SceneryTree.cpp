/*
 * Builds the scenery tree by walking the folder recursively, then reads a dialog selection against
 * the finished tree. ScanSceneries seeds the root and 3D-world items, and Scanner::Scan appends
 * folder and scenery items in the order FindFiles returns them. Each accepted .wlp gets the next
 * scenery number, which indexes paths and sceneryItem in step and is stored as its item's data.
 * SceneryChoice only reads the tree: Init sets the first selection, Select each later one, and
 * DoubleClickAccepts and OkEnabled read what those leave.
 */
#include "scenery/SceneryTree.h"

#include <algorithm>
#include <cctype>

#include "platform/base/Paths.h"

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
// A case-insensitive substring test, so a name like "x.WLP.bak" also counts as a .wlp entry.
bool NamesWlp(const std::string& name) {
    return Lower(name).find(".wlp") != std::string::npos;
}

// A folder with exactly one .wlp entry and no subfolder but ".AX" is one scenery.
bool OneScenery(const std::string& folder) {
    int wlp = 0;
    for (const platform::FoundFile& f : platform::FindFiles(platform::JoinPath(folder, "*.*"))) {
        if (f.isFolder && f.name != ".AX") return false;
        if (NamesWlp(f.name)) ++wlp;
    }
    return wlp == 1;
}

struct Scanner {
    SceneryTree& t;
    const std::function<bool(const std::string&)>& keepable;
    int Insert(const std::string& text, int parent, int data) {
        t.items.push_back({text, data, parent});
        return static_cast<int>(t.items.size()) - 1;
    }
    bool Full() const { return static_cast<int>(t.paths.size()) >= kMaxSceneries; }

    // `parent` -1: inside a one-scenery folder, whose entry is already listed.
    void Scan(const std::string& folder, int parent, int pendingItem) {
        for (const platform::FoundFile& f : platform::FindFiles(platform::JoinPath(folder, "*.*"))) {
            // Checked before each entry and in every nested call, so the scan stops as soon as
            // kMaxSceneries paths are listed.
            if (Full()) return;
            const std::string path = platform::JoinPath(folder, f.name);
            if (f.isFolder && parent >= 0) {
                if (OneScenery(path)) {
                    int item = Insert(f.name, parent, kSceneryFolderData);
                    Scan(path, -1, item);
                } else {
                    Scan(path, Insert(f.name, parent, kSceneryFolderData), -1);
                }
                continue;
            }
            if (!NamesWlp(f.name)) continue;
            // A refused scenery in a one-scenery folder leaves that folder's item with
            // kSceneryFolderData, so it stays a plain folder.
            if (keepable && !keepable(path)) {
                t.leftOut.push_back(path);
                continue;
            }
            int item = pendingItem;
            if (parent >= 0) {
                // The entry shows the lowercased name without its last extension: "Alps.WLP"
                // becomes "alps".
                std::string text = Lower(f.name);
                if (auto dot = text.rfind('.'); dot != std::string::npos) text.resize(dot);
                item = Insert(text, parent, kSceneryFolderData);
            }
            // Reached only inside a one-scenery folder whose item has already been given a scenery
            // number.
            if (item < 0) continue;
            const int number = static_cast<int>(t.paths.size());
            t.items[item].data = number;
            t.paths.push_back(path);
            t.sceneryItem.push_back(item);
            pendingItem = -1; // one scenery per folder entry
        }
    }
};

} // namespace

SceneryTree ScanSceneries(const std::string& folder, const std::string& rootText, const std::string& worldText,
                          const std::function<bool(const std::string& path)>& keepable) {
    SceneryTree t;
    // Items 0 and 1 must come first, because Scan(folder, 0, -1) hangs the top-level entries under
    // item 0.
    t.items.push_back({rootText, kSceneryFolderData, -1});
    t.items.push_back({worldText, kWorld3DData, 0});
    Scanner s{t, keepable};
    s.Scan(folder, 0, -1);
    return t;
}

// Paths are compared case-insensitively; an unknown pano returns -1 and leaves no path, so OK
// stays disabled.
int SceneryChoice::Init(bool panoramaMode, const std::string& pano) {
    item_ = -1;
    path_.clear();
    world_ = false;
    if (panoramaMode) {
        for (std::size_t i = 0; i < tree_.paths.size(); ++i)
            if (Lower(tree_.paths[i]) == Lower(pano)) {
                item_ = tree_.sceneryItem[i];
                path_ = pano;
                return item_;
            }
        return -1;
    }
    world_ = true;
    item_ = 1;
    return item_;
}

void SceneryChoice::Select(int item, bool byUser) {
    item_ = item;
    const int data = item >= 0 && item < static_cast<int>(tree_.items.size()) ? tree_.items[item].data
                                                                              : kSceneryFolderData;
    // Only a selection the user made takes a scenery's path; a selection made by code clears it.
    if (data >= 0 && byUser && data < static_cast<int>(tree_.paths.size())) {
        path_ = tree_.paths[data];
        world_ = false;
        return;
    }
    path_.clear();
    world_ = data == kWorld3DData;
}

bool SceneryChoice::DoubleClickAccepts() const {
    if (item_ < 0 || item_ >= static_cast<int>(tree_.items.size())) return false;
    if (tree_.items[item_].data == kSceneryFolderData) return false;
    return (path_.empty() && world_) || (!path_.empty() && !world_);
}
