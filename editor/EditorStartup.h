#pragma once
// The editor's start-up decisions, free of windows so they can be tested as tables: what the
// command line asks for, whether the screen's colour depth will do, which language to start in,
// and the recovery of a session that did not end normally.
#include <string>
#include <vector>

enum class StartKind { None, Model, Project };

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

struct RecoveryResult {
    bool found = false;     // an undo file was left over
    bool copied = false;    // and was copied to `path`
    bool elsewhere = false; // not where it belongs (`intended`) but into the working folder
    std::string path;       // "<Texturpfad>Wiederhergestellt.mop", else ".\\Wiederhergestellt.mop"
    std::string intended;
    std::string undoFile;
    std::string kept; // without a copy: where the left-over file now lies
};
// Copies the newest undo file to `texturePath` + "Wiederhergestellt.mop" (overwriting); where that
// folder is gone, into the working folder. Without any copy the file is set aside beside itself,
// out of the undo history's way: kept, and not offered again at the next start.
RecoveryResult RecoverLastSession(const std::string& texturePath);
