/*
 * Provides the texts and decisions the shell needs: display-mode labels, the window title, the
 * start-up language choice, help-page and model-file paths, a fixed-capacity list of name pairs,
 * and a debounce for changes to the model file. Most functions depend only on their arguments; the
 * file-system ones go through platform helpers on relative Windows-style paths. Only
 * CStringPairList and ModelFileWatch keep state between calls.
 */
#include "simulator/ShellLogic.h"

#include "platform/base/CodePage.h"
#include "platform/base/Numbers.h"
#include "platform/base/Paths.h"
#include "platform/base/Profile.h"
#include "platform/gfx/D3DTypes.h"

#include <algorithm>

// Codes not listed count as 16 bits, and code 28 gives 0.
int BitsPerPixel(int format) {
    switch (format) {
    case 20:
    case 21:
    case 22:
    case 34:
        return 32;
    case 24:
    case 25:
        return 15;
    case 26:
    case 30:
        return 12;
    case 27:
    case 29:
    case 40:
    case 41:
    case 50:
    case 51:
        return 8;
    case 28:
        return 0;
    case 31:
        return 30;
    case 52:
        return 4;
    default:
        return 16;
    }
}

// Two spaces per digit short of four: 800 has three digits and gets two spaces, so 800 by 600 with
// a 32-bit format gives prefix + "  800 x   600 x 32"; five digits get none, because max clamps -2
// to 0.
std::string DisplayModeText(const std::string& prefix, unsigned width, unsigned height, int format) {
    auto padded = [](unsigned v) {
        std::string digits = std::to_string(v);
        const int pad = std::max(0, 8 - 2 * static_cast<int>(digits.size()));
        return std::string(static_cast<std::size_t>(pad), ' ') + digits;
    };
    return prefix + padded(width) + " x " + padded(height) +
           platform::FormatC(" x %2d", BitsPerPixel(format));
}

// Each listed folder name is erased wherever it occurs, so "HELI\Demo.par" shows as "Demo.par".
std::string WindowTitle(const std::string& caption, bool playback, const std::string& playbackTitle,
                        const std::string& parameterFile, bool changed, const std::string& changedMark) {
    std::string title = caption + " - ";
    if (playback) {
        title += playbackTitle;
    } else {
        std::string file = parameterFile;
        for (const char* folder : {"HELI\\", "Heli\\", "FLUGZEUG\\", "Flugzeug\\"}) {
            const std::string f = folder;
            for (std::size_t at; (at = file.find(f)) != std::string::npos;)
                file.erase(at, f.size());
        }
        title += file;
        if (changed) title += changedMark;
    }
    // The limit counts bytes. If byte 199 is a UTF-8 continuation byte (10xxxxxx), the cut moves
    // back to that character's lead byte so no character is split.
    if (title.size() > 199) {
        std::size_t n = 199;
        while (n > 0 && (static_cast<unsigned char>(title[n]) & 0xC0) == 0x80)
            --n;
        title.resize(n);
    }
    return title;
}

bool ColourDepthUsable(int bitsPerPixel) {
    return bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
}

int FindLanguage(const std::vector<std::string>& names, const std::string& name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (platform::EqualsNoCase(names[i], name)) return static_cast<int>(i);
    return -1;
}

std::string LanguageForLocale(const std::string& code) {
    if (code == "de") return "deutsch";
    if (code == "es") return "spanish";
    if (code == "fr") return "francaise";
    if (code == "it") return "italian";
    if (code == "ja") return "japanese";
    return "english";
}

// With fewer than two packs nothing is decided. Without a saved name, a user language that is not
// listed asks the user, a listed one other than deutsch switches to it, and deutsch stays. A saved
// deutsch switches to index 0 only when `current` is -1. Any other saved name switches to its
// index, which is -1 (no switch) when it is not listed.
LanguageDecision DecideLanguage(const std::vector<std::string>& names, int current, const std::string& saved,
                                const std::string& userLanguage) {
    LanguageDecision d;
    if (names.size() < 2) return d;
    d.insertMenu = true;
    if (saved.empty()) {
        const int found = FindLanguage(names, userLanguage);
        if (found < 0) {
            d.askUser = true;
        } else if (!platform::EqualsNoCase(userLanguage, "deutsch")) {
            d.switchTo = found;
        }
    } else if (platform::EqualsNoCase(saved, "deutsch")) {
        if (current == -1) d.switchTo = 0;
    } else {
        d.switchTo = FindLanguage(names, saved);
    }
    return d;
}

// For example, 9 unassigned functions with calibration 1 gives true; 8 gives false.
bool NeedsChannelAssignment(int unassignedFunctions, int calibrated) {
    return unassignedFunctions > 8 && calibrated != 0;
}

// An empty language counts as deutsch; the English path is returned even when that page is missing
// too.
std::string HelpPagePath(const std::string& language, const std::string& topic) {
    const std::string lang = language.empty() ? "deutsch" : language;
    std::string page = lang + ".hlp\\" + topic + ".htm";
    if (!platform::FileExistsNotEmpty(page)) page = "english.hlp\\" + topic + ".htm";
    return page;
}

bool HelpTopicExists(const std::string& language, const std::string& topic) {
    const std::string lang = language.empty() ? "deutsch" : language;
    return platform::FileExistsNotEmpty(lang + ".hlp\\" + topic + ".htm") ||
           platform::FileExistsNotEmpty("english.hlp\\" + topic + ".htm");
}

// Only the first non-folder entry FindFiles returns is read. The name loses its last four
// characters (".url"), and the URL is cut to 256 bytes. With no such file both fields stay empty.
UrlShortcut ReadUrlShortcut(const std::string& path) {
    UrlShortcut s;
    const std::string folder = FolderOf(path);
    auto found = platform::FindFiles(folder + "*.url");
    for (const auto& f : found) {
        if (f.isFolder) continue;
        platform::Profile url(folder + f.name);
        s.url = url.GetString("InternetShortcut", "URL", "");
        if (s.url.size() > 256) s.url.resize(256);
        s.name = f.name.size() >= 4 ? f.name.substr(0, f.name.size() - 4) : std::string();
        break;
    }
    return s;
}

std::string FileTitlePlus(const std::string& path, const std::string& suffix) {
    return platform::SplitPath(path).fname + suffix;
}

std::string FileNameOf(const std::string& path) {
    auto p = platform::SplitPath(path);
    return p.fname + p.ext;
}

std::string ReplaceExtension(const std::string& path, const std::string& extension) {
    auto p = platform::SplitPath(path);
    return p.drive + p.dir + p.fname + extension;
}

std::string FolderOf(const std::string& path) {
    auto p = platform::SplitPath(path);
    return p.drive + p.dir;
}

bool FileExistsNonEmpty(const std::string& path) {
    return platform::FileExistsNotEmpty(path);
}

std::string FindFileInTree(const std::string& folder, const std::string& name) {
    return platform::FindFileBelow(folder, name);
}

// A path that exists is returned as given. Otherwise its upper-cased file name is searched below
// "HELI\" when the upper-cased path starts with it, else below "FLUGZEUG\"; ModelFileFound treats
// an empty result as not found.
std::string LocateModelFile(const std::string& path) {
    if (platform::FileExists(path)) return path;
    const std::string upper = platform::ToUpper1252(path);
    const std::string name = FileNameOf(upper);
    const std::string root = upper.rfind("HELI\\", 0) == 0 ? "HELI\\" : "FLUGZEUG\\";
    return FindFileInTree(root, name);
}

// Full at kTexts texts (2500 pairs), after which further pairs are dropped silently. count_ stays
// even, so index count_ + 1 is in range.
void CStringPairList::Add(const std::string& first, const std::string& second) {
    if (count_ >= kTexts) return;
    texts_[static_cast<std::size_t>(count_)] = first;
    texts_[static_cast<std::size_t>(count_) + 1] = second;
    count_ += 2;
}

// Linear search over the first texts; a text with no pair comes back unchanged. FirstOf below does
// the same over the second texts.
std::string CStringPairList::SecondOf(const std::string& text) const {
    for (int i = 0; i < count_; i += 2)
        if (texts_[static_cast<std::size_t>(i)] == text) return texts_[static_cast<std::size_t>(i) + 1];
    return text;
}

std::string CStringPairList::FirstOf(const std::string& text) const {
    for (int i = 0; i < count_; i += 2)
        if (texts_[static_cast<std::size_t>(i) + 1] == text) return texts_[static_cast<std::size_t>(i)];
    return text;
}

// The file's time must stay unchanged for 500 ms before a reload is reported. If the time changes
// at 1000, a call at 1200 gives false and one at 1500 gives true, which repeats until `loaded`
// catches up. The uint32 subtraction stays correct across a clock wrap.
bool ModelFileWatch::Changed(long long loaded, long long now, std::uint32_t ms) {
    // A missing file has the time 0: one that comes back differs from it and is read again.
    if (now == loaded) {
        seen_ = now;
        seenAt_ = ms;
        return false;
    }
    if (now != seen_) {
        seen_ = now;
        seenAt_ = ms;
        return false;
    }
    return ms - seenAt_ >= 500;
}

std::optional<std::string> FlightDataPaneText(bool recording, int recordedBytes, bool dataDisplay,
                                              const std::string& flightData,
                                              const std::string& recordingFormat) {
    // Whole kilobytes, rounded down: 3000 bytes show as 2.
    if (recording) return platform::FormatC(recordingFormat.c_str(), recordedBytes / 1024);
    if (dataDisplay && !flightData.empty()) return flightData;
    return std::nullopt;
}
