#pragma once
// The editor's start-up decisions, free of windows so they can be tested as tables: what the
// command line asks for, whether the screen's colour depth will do, which language to start in,
// and the recovery of a session that did not end normally.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/Profile.h"

enum class StartKind { None, Model, Project };

// The longest path the editor keeps in TOQ.INI (the system's own limit); a recent file named longer is
// not taken from it.
inline constexpr std::size_t kToqPathBytes = 4095;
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
        return k;
    }();
    return keys;
}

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

// How many copies of states not yet opened may lie side by side in one folder.
inline constexpr int kRecoveryCopies = 9;
// "Wiederhergestellt.mop", then "Wiederhergestellt2.mop" and on.
std::string RecoveryCopyName(int n);

struct RecoveryResult {
    bool found = false;     // an undo file was left over
    bool copied = false;    // and was copied to `path`
    bool elsewhere = false; // not into the folder it belongs to (that of `intended`) but the working folder
    std::string path;       // the copy: "<Texturpfad>Wiederhergestellt.mop" where that name is free
    std::string intended;   // "<Texturpfad>Wiederhergestellt.mop"
    std::string undoFile;
    std::string drawing; // the multi-view drawing's file name the state needs, empty for none
    std::string kept;    // without a copy: where the left-over file now lies
};
// Copies the newest undo file to `texturePath` + "Wiederhergestellt.mop"; where that name holds another
// file, to the next free "Wiederhergestellt<n>.mop"; where that folder is gone, into the working folder.
// No file is overwritten. Without any copy the file is set aside (SetAsideUndoFile).
RecoveryResult RecoverLastSession(const std::string& texturePath);
// Renames a left-over undo file out of the undo history's way, to "<file>.bak" or, where that name is
// taken, "<file>.<n>.bak": kept, and not offered again at the next start. Returns where it lies.
std::string SetAsideUndoFile(const std::string& undoFile);
