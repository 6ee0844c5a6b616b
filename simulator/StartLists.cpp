/*
 * Builds the start-place lists that the dialogs offer and maps a chosen name back to a stored
 * setting. World starts are read from SimModel's start records, and every loop is bounded by both
 * startCount and the vector's size. Panorama starts go through CDXPano's name and lookup methods.
 * ShellModelParamSource adjusts the model reader's parameters for flights played back from old
 * files and trims the START texts it loads.
 */
#include "simulator/StartLists.h"

#include "engine/SimModel.h"
#include "flight/Recorder.h"
#include "platform/base/CodePage.h"
#include "platform/ui/Resources.h"
#include "scenery/Pano.h"
#include "scenery/PanoTexts.h"

#include <algorithm>

namespace {

std::string NameOf(const WorldStartRecord& s) {
    return platform::Utf16ToUtf8(s.name);
}

// The size check keeps substr inside the text; a prefix longer than the text never matches.
bool BeginsNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           platform::EqualsNoCase(std::string_view(text).substr(0, prefix.size()), prefix);
}

} // namespace

std::vector<std::string> WorldStartNames(const SimModel& world) {
    std::vector<std::string> names;
    for (int i = 0; i < world.startCount && i < static_cast<int>(world.starts.size()); ++i) {
        const std::string name = NameOf(world.starts[static_cast<std::size_t>(i)]);
        // A name is skipped when an already listed name begins with it. For example, after
        // "Graspiste", a later "Gras" is dropped, but "Graspiste Nord" is still listed.
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& n) { return BeginsNoCase(n, name); }))
            names.push_back(name);
    }
    return names;
}

std::string WorldStartName(const SimModel& world, int kind) {
    for (int i = 0; i < world.startCount && i < static_cast<int>(world.starts.size()); ++i)
        if (world.starts[static_cast<std::size_t>(i)].kind == kind)
            return NameOf(world.starts[static_cast<std::size_t>(i)]);
    return {};
}

void WorldStartByName(const SimModel& world, const std::string& name, int& kind) {
    // There is no break, so the last entry with exactly this name (case counts) sets `kind`.
    for (int i = 0; i < world.startCount && i < static_cast<int>(world.starts.size()); ++i)
        if (NameOf(world.starts[static_cast<std::size_t>(i)]) == name)
            kind = world.starts[static_cast<std::size_t>(i)].kind;
}

std::vector<std::string> PanoStartNames(const CDXPano& pano) {
    std::vector<std::string> names;
    const auto& starts = pano.file.starts;
    // Start kinds 0 to 2 count as runways; with more than one, the kind-100 entry goes first.
    const auto runways = std::count_if(starts.begin(), starts.end(),
                                       [](const StartPosition& s) { return s.kind >= 0 && s.kind <= 2; });
    if (runways > 1) names.push_back(platform::Utf16ToUtf8(StartPositionName(100, 0)));
    for (std::size_t i = 0; i < starts.size(); ++i)
        names.push_back(platform::Utf16ToUtf8(pano.GetStartPositionName(static_cast<int>(i))));
    return names;
}

std::string PanoStartName(const CDXPano& pano, const std::vector<std::string>& names, int& kind, int& ext) {
    std::string name;
    // Kind 100 is not looked up in the file; it always takes its fixed text.
    if (kind == 100)
        name = platform::Utf16ToUtf8(StartPositionName(100, 0));
    else
        name = platform::Utf16ToUtf8(pano.GetStartPositionName(pano.FindStartPosition(kind, ext)));
    const auto listed = [&](const std::string& n) {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& x) { return platform::EqualsNoCase(x, n); });
    };
    // The match ignores case, as the list entries may differ in case from the looked-up text.
    if (listed(name)) return name;
    // The fallback lookup uses local copies, so the caller's kind and ext are not changed by it.
    int frontKind = 3, frontExt = 0;
    return platform::Utf16ToUtf8(pano.GetStartPositionName(pano.FindStartPosition(frontKind, frontExt)));
}

void PanoStartByName(const CDXPano& pano, const std::string& name, int& kind, int& ext) {
    pano.FindStartPositionByName(platform::Utf8ToUtf16(name), kind, ext);
}

ModelBuildParams ShellModelParamSource::Get() {
    ModelBuildParams p = TableModelParamSource::Get();
    // Files before this version kept no centre of gravity: their flights were flown about the model's
    // own origin.
    constexpr int kFirstVersionWithCentreOfGravity = 4030;
    const int state = Flugrecorder.RecorderState;
    // Only a playback, or a finished demo, of a file older than 4030 is read unshifted. For
    // example, playback of version 4020 gives true, version 4030 gives false, and a live flight
    // always gives false.
    p.keepUnshifted = (state == RECORDER_PLAYBACK || state == RECORDER_DEMO_ENDED) &&
                      Flugrecorder.header.version < kFirstVersionWithCentreOfGravity;
    return p;
}

std::u16string ShellModelParamSource::LoadText(int id) {
    // The application's string table comes first; PanoText is used for ids it lacks.
    std::u16string text = platform::AppResources().HasString(id)
                              ? platform::Utf8ToUtf16(platform::AppResources().String(id))
                              : PanoText(id);
    // Everything from the first '%' on is cut; without a '%', find gives npos and the whole text
    // stays. For example, "Graspiste %02d" becomes "Graspiste " and then, with trailing spaces
    // removed, "Graspiste".
    text = text.substr(0, text.find(u'%'));
    while (!text.empty() && text.back() == u' ')
        text.pop_back();
    return text;
}
