#pragma once
// The construction project file (.mop): the model record with the application's views, window
// placements, display switches and the object texture files.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "modeldata/ModelRecord.h"

inline constexpr int PROJECT_VERSION = 194;
inline constexpr int VIEW_SLOTS = 31;
inline constexpr int VIEW_RECORD_SIZE = 6016;
inline constexpr int VIEW_RECORD_SIZE_OLD = 6000; // below version 194
inline constexpr int VIEWS_HEAD_SIZE = 56;
inline constexpr int BITMAP_NAME_FIELD = 80;
inline constexpr int WINDOW_ENTRIES = 35; // stacking positions 0 to 34
// Item 27: the "address" of the first pool entry; stored pool pointers are relative to it.
inline constexpr std::uint32_t POOL_BASE_ADDRESS = 0x00400000;

// WINDOWPLACEMENT: eleven 32-bit ints.
struct WindowPlacement {
    std::int32_t length = 44, flags = 0, showCmd = 1;
    std::int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const WindowPlacement&) const = default;
};

struct StoredWindow {
    bool exists = false;
    WindowPlacement placement;
    std::int32_t stacking = -1; // position from the top among the frame's child windows
};

// The windows the project stores; the editor fills it before a write and applies it after a read.
struct ProjectWindows {
    WindowPlacement mainFrame;
    bool hasSheet = false;
    WindowPlacement sheet;
    StoredWindow bitmapWindow;
    StoredWindow view3D;
    StoredWindow views[VIEW_SLOTS];
};

// What the project stores of the application beside the model record.
struct ProjectData {
    std::string bitmapName; // as the application holds it (a name or a path)
    std::int32_t ViewFlags = 287;
    std::uint8_t viewsHead[VIEWS_HEAD_SIZE] = {};
    std::vector<std::uint8_t> views = std::vector<std::uint8_t>(VIEW_SLOTS * VIEW_RECORD_SIZE, 0);
    std::int32_t mirrorMove = 0;
    std::int32_t sortColumn = 0, sortDirection = 1;
    ProjectWindows windows;

    std::uint8_t* View(int slot) { return views.data() + slot * VIEW_RECORD_SIZE; }
    const std::uint8_t* View(int slot) const { return views.data() + slot * VIEW_RECORD_SIZE; }
    std::int32_t ViewCode(int slot) const;
};

// Builds the file image. `texFiles[k]` are the bytes of object texture k (their actual sizes are
// stored). False with `error` when the bitmap name does not fit its field.
bool SerializeProject(const ModelRecord& m, const ProjectData& d, const std::vector<std::string>& texFiles,
                      std::vector<std::uint8_t>& out, std::string* error);

// The parts of a project file after the model's points and colours, in file order. A file that
// ends early within them is read up to the first part that is not whole.
enum class ProjectPart : int {
    Rudders,        // control surfaces
    Rounding,       // edge rounding pairs, smoke point, transparent colour
    RotorsAndGear,  // rotors, landing gear, hand launch
    Objects,        // imported objects
    TextureRecords, // object texture records
    PoolAddress,    // the base of the stored pool pointers
    MirrorMove,     // the mirror-move switch
    TextureFiles,   // the object textures' bytes
    ListOrder,      // the point list's sort column and direction
    Complete,       // nothing is missing
};

// Reads a file image over `m` and `d` (which hold the values the file does not store). Every
// count, pool block, index, stacking position and texture size is checked; false with `error`
// on a damaged file, and then `m` and `d` may be half written (parse into copies).
// With `missingFrom`, a file that ends after the model's colours is read as far as it goes: the
// first part not whole there and every later one take a new model's values (the mirror-move switch
// keeps what `d` held), and `*missingFrom` names that first part (Complete when none is missing).
// Without it a short file is refused.
bool ParseProject(std::span<const std::uint8_t> bytes, ModelRecord& m, ProjectData& d,
                  std::vector<std::string>& texFiles, std::string* error, ProjectPart* missingFrom = nullptr);

// FitWindowPlacement: keeps a stored window inside the main frame's client area.
void FitWindowPlacement(WindowPlacement& placement, int clientWidth, int clientHeight);
