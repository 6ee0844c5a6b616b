#pragma once
// The editor's start-up decisions, free of windows so they can be tested as tables: what the
// command line asks for, whether the screen's colour depth will do, which language to start in,
// and the recovery of a session that did not end normally.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Profile.h"

enum class StartKind { None, Model, Project };

// The longest path the editor keeps in TOQ.INI (the system's own limit); a recent file named longer is
// not taken from it.
inline constexpr std::size_t kToqPathBytes = 4095;
// How many recovered copies not yet opened TOQ.INI keeps, to name them at every recovery until opened.
inline constexpr int kPendingCopies = 9;
// Every key the editor writes into TOQ.INI, with the longest value it writes there: a file is read only
// when a save can write it back within the settings' ceiling.
inline const platform::ProfileKeys& ToqSettingsKeys() {
    static const platform::ProfileKeys keys = [] {
        platform::ProfileKeys k{{"Allgemein", "Hauptfenster", 11 * 11 + 13}, // eleven numbers, commas, blanks
                                {"Allgemein", "Projekt", kToqPathBytes},
                                {"Allgemein", "Sprache", 255}, // a language pack's file name
                                {"Allgemein", "Texturpfad", kToqPathBytes}};
        for (int i = 1; i <= 6; ++i)
            k.push_back({"MRU", "file" + std::to_string(i), kToqPathBytes});
        for (int i = 1; i <= kPendingCopies; ++i)
            k.push_back({"Wiederhergestellt", "Kopie" + std::to_string(i), kToqPathBytes});
        return k;
    }();
    return keys;
}

// Why TOQ.INI cannot keep a value under one of the editor's keys: it would not read back as written.
enum class SettingFault { None, LineBreak, Characters, TooLong };
// The rule every write of the editor into TOQ.INI passes: the value holds no line break, no character
// outside Windows-1252, and is no longer (in the file's bytes) than ToqSettingsKeys allows for the key
// (a key it does not name keeps nothing).
SettingFault ToqSettingFault(std::string_view section, std::string_view key, std::string_view value);
// The longest value ToqSettingsKeys allows under the key (0 for a key it does not name).
std::size_t ToqSettingRoom(std::string_view section, std::string_view key);

struct CommandLineChoice {
    StartKind kind = StartKind::None;
    std::string path; // as given, quotes removed
};

// The arguments are one path (a path with blanks may arrive split); its extension decides,
// case-insensitively: ".mod" a model-file start, ".mop" a project.
CommandLineChoice DecideCommandLine(const std::vector<std::string>& args);

// 16 and 32 bits per pixel, and 24 (what X servers report for 32-bit pixels).
bool ColourDepthAccepted(int bitsPerPixel);

// The language name of a Windows primary language id (the id masked with 0x3FF).
std::string UserLanguageName(int languageId);

struct LanguageChoice {
    bool run = false; // only with two or more packs
    bool insertMenu = false;
    int setIndex = -1; // the pack to switch to, -1 none
};
// `names`: the packs found; `stored`: `Sprache` of the settings; `languageId`: the user's language.
LanguageChoice ChooseLanguage(const std::vector<std::string>& names, const std::string& stored,
                              int languageId);

// The texts of a recovery at start (string ids; German built in, other languages from the packs).
enum RecoveryStringId : int {
    IDS_RECOVERY = 61412,                // the session did not end: the last state is restored
    IDS_RECOVERY_FAILED = 62002,         // no copy could be made: where the undo file is kept
    IDS_RECOVERED_ELSEWHERE = 62470,     // the copy went into the working folder
    IDS_RECOVERED_RENAMED = 62500,       // the copy's name held an earlier state
    IDS_RECOVERED_NEEDS_DRAWING = 62501, // the copy cannot open without its drawing
    IDS_RECOVERY_KEPT_OPEN = 62502,      // how to open a set-aside undo file
    IDS_RECOVERY_KEPT_DRAWING = 62503,   // the same for one that needs a drawing
    IDS_RECOVERY_ABNORMAL = 62520,       // the session did not end (the state is not opened now)
    IDS_RECOVERY_SAVED_AS = 62521,       // where the copy lies
    IDS_RECOVERY_OPEN_LATER = 62522,     // a start with a file of its own: how to go on with the copy
    IDS_RECOVERY_COPY_TOO_LARGE = 62523, // the copy cannot be opened, and why
    IDS_RECOVERY_COPY_UNREADABLE = 62524,
    IDS_RECOVERY_COPY_DAMAGED = 62525,
    IDS_RECOVERY_UNDO_KEPT = 62526,         // where the undo file of a copy that cannot open is kept
    IDS_RECOVERY_FOLDER_FULL = 62527,       // why a copy is not in a folder: its names hold earlier states
    IDS_RECOVERY_FOLDER_UNWRITABLE = 62528, // or it cannot be written to
    IDS_RECOVERY_NOTHING_LOST = 62529,      // the state was an empty model
    IDS_RECOVERY_EARLIER_COPY = 62530,      // where the state recovered last lies
    IDS_RECOVERY_STARTS_EMPTY = 62531,
    IDS_RECOVERED_MARK = 62532,     // the title's mark of a recovered copy
    IDS_RECOVERY_UNCHANGED = 62533, // the session changed nothing since it started or opened a project
    IDS_RECOVERY_PENDING = 62534,   // the copies of earlier recoveries not opened yet
};

// How many copies of states not yet opened may lie side by side in one folder.
inline constexpr int kRecoveryCopies = 9;
// "Wiederhergestellt.mop", then "Wiederhergestellt2.mop" and on.
std::string RecoveryCopyName(int n);

// Why a state that was copied cannot be opened from its copy (a missing drawing aside).
enum class RecoveryFault { None, TooLarge, Unreadable, Damaged };

struct RecoveryResult {
    bool found = false;     // an undo file was left over
    bool unchanged = false; // it is step 0: nothing changed since the run started or opened a project
    bool empty = false;     // it holds an empty model: nothing to keep (neither makes a copy)
    bool copied = false;    // it was copied to `path`, or an earlier copy at `path` holds its state
    bool reused = false;    // that earlier copy
    bool canOpen = false;   // the copy can be opened where it lies (read whole, its drawing beside it)
    bool elsewhere = false; // not into the folder it belongs to (that of `intended`) but the working folder
    bool intendedFull = false; // that folder's names of copies all hold earlier states
    bool triedWorking = false; // the working folder was tried after it (another folder)
    bool workingFull = false;  // and its names are all taken too
    RecoveryFault fault = RecoveryFault::None;
    std::string path;     // the copy: "<Texturpfad>Wiederhergestellt.mop" where that name is free
    std::string intended; // "<Texturpfad>Wiederhergestellt.mop"
    std::string undoFile;
    std::string drawing; // the multi-view drawing's file name the state needs, empty for none
    std::string kept;    // where the undo file was set aside: without a copy, or one that cannot open
    std::string earlier; // no copy made of it: the newest earlier copy, where there is one
    std::vector<std::string> pending; // copies of earlier recoveries not opened yet, but `path` and `earlier`
};
// Copies the newest undo file to `texturePath` + "Wiederhergestellt.mop"; where that name holds another
// file, to the next free "Wiederhergestellt<n>.mop"; where that folder is gone or full, into the working
// folder. No file is overwritten, and no second copy is made of a state an earlier copy holds. Step 0
// (the state a run started with or opened) and an empty model are not copied. The undo file is set aside
// (SetAsideUndoFile) when there is no copy or the copy cannot be opened: the state is kept until it has
// opened. `pending`: the copies of earlier recoveries not opened yet (PendingCopies), named again where
// they still lie.
RecoveryResult RecoverLastSession(const std::string& texturePath,
                                  const std::vector<std::string>& pending = {});

// The copies of earlier recoveries not opened yet, newest first, as TOQ.INI keeps them (section
// "Wiederhergestellt", keys "Kopie1" on).
std::vector<std::string> PendingCopies(const platform::Profile& profile);
// The list with `copy` in front (a copy that can be opened, or needs only its drawing beside it), at most
// kPendingCopies long.
std::vector<std::string> WithPendingCopy(std::vector<std::string> pending, const std::string& copy);
// The list without the entries that name the file `opened` (it was opened) or a file no longer there.
std::vector<std::string> WithoutOpenedCopy(std::vector<std::string> pending, const std::string& opened);
// Whether two paths name one file (both there), or are one path written alike.
bool SameFile(const std::string& a, const std::string& b);
// Renames a left-over undo file out of the undo history's way, to "<file>.bak" or, where that name is
// taken, "<file>.<n>.bak": kept, and not offered again at the next start. Returns where it lies.
std::string SetAsideUndoFile(const std::string& undoFile);

// A path as the user finds it: absolute, from the working folder.
std::string FullPath(const std::string& path);

// What a start says of a left-over undo file, in the texts of `text` (a string id's text in the
// language in force). `opensCopy`: the start opens the copy (it was given no file of its own); `asked`:
// else the file it opens instead.
struct RecoveryReport {
    std::string text;
    bool stop = false; // the state is not opened now and waits for the user
};
using TextOf = std::function<std::string(int id)>;
RecoveryReport ReportRecovery(const RecoveryResult& rec, bool opensCopy, const std::string& asked,
                              const TextOf& text);
