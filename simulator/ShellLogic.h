#pragma once
// Small pure rules of the shell: display-mode item texts, the window title, start-up decisions,
// help-page and web-link paths, and the display-name/file-name pair list.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Bits per pixel shown for a surface format code.
int BitsPerPixel(int format);
// "Vollbild in " + width + " x " + height + " x " + "%2d" bits; each number is led by two spaces per
// digit short of four.
std::string DisplayModeText(const std::string& prefix, unsigned width, unsigned height, int format);

// The window title: caption " - " then the flight's title during playback, else the parameter file
// without its model folders and the changed mark; at most 199 characters.
std::string WindowTitle(const std::string& caption, bool playback, const std::string& playbackTitle,
                        const std::string& parameterFile, bool changed, const std::string& changedMark);

// Pane 0 while a flight runs in the window: while recording `recordingFormat` (string 61296, "%d") with
// the recorded kilobytes, else with the data display on its non-empty flight-data line; nothing (the
// pane keeps its text) otherwise.
std::optional<std::string> FlightDataPaneText(bool recording, int recordedBytes, bool dataDisplay,
                                              const std::string& flightData,
                                              const std::string& recordingFormat);

// Colour depths the program runs on. X11 reports its 32-bit visuals as depth 24: counted as 32.
bool ColourDepthUsable(int bitsPerPixel);

// Start-up's language choice.
struct LanguageDecision {
    bool insertMenu = false; // the language popup is shown
    bool askUser = false;    // the language dialog decides (its name, then `switchTo` of that)
    int switchTo = -1;       // index of LanguageNames to switch to; -1 none
};
// `names` the listed packs (count entries), `current` the index of "deutsch" or -1, `saved` the
// "Sprache" key, `userLanguage` the name derived from the user's locale.
LanguageDecision DecideLanguage(const std::vector<std::string>& names, int current, const std::string& saved,
                                const std::string& userLanguage);
// The index of `name` among `names`, case ignored; -1 when absent.
int FindLanguage(const std::vector<std::string>& names, const std::string& name);
// The language name for a locale's language code ("de" deutsch, "es" spanish, "fr" francaise,
// "it" italian, "ja" japanese, any other english).
std::string LanguageForLocale(const std::string& languageCode);

// Whether start-up opens the channel assignment: more than 8 of the 12 functions without a channel
// and the transmitter calibrated.
bool NeedsChannelAssignment(int unassignedFunctions, int calibrated);

// Help page of a topic: "<language>.hlp\<topic>.htm", the English page when that one is missing.
std::string HelpPagePath(const std::string& language, const std::string& topic);
bool HelpTopicExists(const std::string& language, const std::string& topic);

// Internet shortcut beside a file: the first "*.url" of the folder; name = file name without ".url".
struct UrlShortcut {
    std::string name, url;
};
UrlShortcut ReadUrlShortcut(const std::string& path);

// Path functions (Windows paths).
std::string FileTitlePlus(const std::string& path, const std::string& suffix);
std::string FileNameOf(const std::string& path);
std::string ReplaceExtension(const std::string& path, const std::string& extension);
std::string FolderOf(const std::string& path);
bool FileExistsNonEmpty(const std::string& path);
std::string FindFileInTree(const std::string& folder, const std::string& name);
std::string LocateModelFile(const std::string& path);
inline bool ModelFileFound(const std::string& path) {
    return !LocateModelFile(path).empty();
}

// Display name / file name pairs, at most 2500; the first match wins; comparisons are exact.
class CStringPairList {
  public:
    virtual ~CStringPairList() = default;
    void Add(const std::string& first, const std::string& second);
    std::string SecondOf(const std::string& text) const;
    std::string FirstOf(const std::string& text) const;
    int Count() const { return count_; } // texts, two per pair

  private:
    static constexpr int kTexts = 5000;
    int count_ = 0;
    std::vector<std::string> texts_ = std::vector<std::string>(kTexts);
};

// The watch on the flown model's file: a changed time counts once it has stood still for half a
// second (an editor may still be writing the file).
class ModelFileWatch {
  public:
    // `loaded` the time of the last load, `now` the file's time, `ms` the clock; true: read it again.
    bool Changed(long long loaded, long long now, std::uint32_t ms);

  private:
    long long seen_ = 0;
    std::uint32_t seenAt_ = 0;
};
