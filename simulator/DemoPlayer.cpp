/*
 * Runs series of recorded flights and saves a new recording, all through the global `PlayList` and
 * the recorder `Flugrecorder`. BeginDemoSeries stores the list and puts the parameter table and
 * panorama aside. PlayDemoList then opens the entry at the position, writes its header into
 * `PhysikParamTable`, builds the scenery and lets the host start the flight. DemoFlightStopped
 * advances to the next entry after a flight that ended by itself, and EndDemoSeries puts the saved
 * table and panorama back. SaveRecording finishes the recorder's file and asks for a name until
 * the save succeeds or the recording is discarded.
 */
#include "simulator/DemoPlayer.h"

#include "engine/ModelFiles.h"
#include "flight/Recorder.h"
#include "platform/base/Numbers.h"
#include "platform/base/Paths.h"
#include "platform/ui/MessageService.h"
#include "scenery/SceneryValues.h"
#include "scenery/WorldSetup.h"
#include "simulator/DialogTexts.h"
#include "simulator/ShellActions.h"
#include "simulator/SimStrings.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>

using platform::MessageButtons;
using platform::MessageIcon;

// Shared series state: BeginDemoSeries fills it, PlayDemoList and DemoFlightStopped move
// `position`, DemoSeriesGoesOn only reads it, and EndDemoSeries clears `active`.
DemoSeries PlayList;

namespace {

// These slot numbers are the ones ApplyDemoHeader writes, and slot 12 is written by its literal
// number for either model type. A change in the slot enums stops the build instead of writing a
// header value into another slot.
static_assert(HelSlot::ROTORDURCHMESSER == 12 && FluSlot::SPANNWEITE == 12);
static_assert(HelSlot::ROTORDURCHM_H == 62 && HelSlot::ROTORDREHZAHL_H == 63 &&
              HelSlot::HELI_RAUCHDICHTE == 76);
static_assert(HelSlot::D_SCHWERP_Y == 57 && HelSlot::D_SCHWERP_Z == 58);
static_assert(FluSlot::ACRO_RAUCHDICHTE == 97 && FluSlot::W_GIER == 82 && FluSlot::W_NICK == 80 &&
              FluSlot::W_ROLL == 68 && FluSlot::W_KLAPPEN == 76);
static_assert(ParSlot::CG_FW_Y == 101 && ParSlot::CG_FW_Z == 102);

// A header value by the name the parameter sheets give it, in the language in force.
std::string LeftOutName(DemoValue value, bool plane) {
    // Heli and plane share some header values under different meanings, so `plane` picks the sheet
    // name. Value1 and Value2 are named the same for both types.
    switch (value) {
    case DemoValue::Sound:
        return DlgString(dlgid::DemoSound);
    case DemoValue::ModelSize:
        return DlgString(plane ? dlgid::DemoSpan : dlgid::DemoRotorDiameter);
    case DemoValue::Value1:
        return DlgString(dlgid::DemoTailRotorDiameter);
    case DemoValue::Value2:
        return DlgString(dlgid::DemoSmokeDensity);
    case DemoValue::Value3:
        return DlgString(plane ? dlgid::DemoCgAboveWheel : dlgid::DemoCgBelowHead);
    case DemoValue::Value4:
        return DlgString(plane ? dlgid::DemoCgAheadOfWheel : dlgid::DemoCgAheadOfHead);
    case DemoValue::WGier:
        return DlgString(dlgid::DemoRudder);
    case DemoValue::WNick:
        return DlgString(dlgid::DemoElevator);
    case DemoValue::WRoll:
        return DlgString(dlgid::DemoAileron);
    case DemoValue::WKlappen:
        return DlgString(dlgid::DemoFlap);
    }
    // Reached only for a value outside the listed cases; it gives an empty name.
    return {};
}

// The search restarts at the front after each erase, so a match that an erase joins together is
// removed as well.
void EraseAll(std::string& text, std::string_view what) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what))
        text.erase(at, what.size());
}

// A value the header left out (NaN) leaves the slot as the table holds it.
void SetNumber(std::span<ParamSlot> t, int slot, float v) {
    // NaN is how the header marks a value the flight left out, and such a value never overwrites
    // the table.
    if (std::isnan(v)) return;
    // `slot` must lie within the table: span indexing does not check it.
    ParamSlot& s = t[static_cast<std::size_t>(slot)];
    // Integer slots take the value cut toward zero, so 2.9 is stored as 2.
    if (s.isFloat)
        s.value = v;
    else
        s.intValue = static_cast<int>(v);
}

// The ground contact a recorded flight plays with: the recorded motion, not the model's gear, meets
// the ground, so every model gets the same firm, lightly damped contact.
struct ContactSlots {
    // Slot indexes of the table, one set for each model type, so SetPlaybackContact writes the
    // same numbers through either set.
    int ctX, ctZ, cr, d, spornCt, spornCr, spornD, u0x, ux, u0z, uz;
};
constexpr ContactSlots kHeliContact{HelSlot::HAUPT_CT_X, HelSlot::HAUPT_CT_Z,  HelSlot::HAUPT_CR,
                                    HelSlot::HAUPT_D,    HelSlot::SPORN_CT_XZ, HelSlot::SPORN_CR,
                                    HelSlot::SPORN_D,    HelSlot::U0_X,        HelSlot::U_X,
                                    HelSlot::U0_Z,       HelSlot::U_Z};
constexpr ContactSlots kPlaneContact{FluSlot::HAUPT_CT_X, FluSlot::HAUPT_CT_Z,  FluSlot::HAUPT_CR,
                                     FluSlot::HAUPT_D,    FluSlot::SPORN_CT_XZ, FluSlot::SOPRN_CR,
                                     FluSlot::SPORN_D,    FluSlot::U0_X,        FluSlot::U_X,
                                     FluSlot::U0_Z,       FluSlot::U_Z};

// None of these numbers is NaN, so every contact slot of the set is overwritten, whatever the
// model's own gear values were.
void SetPlaybackContact(std::span<ParamSlot> t, const ContactSlots& c) {
    SetNumber(t, c.ctX, 30);
    SetNumber(t, c.ctZ, 30);
    SetNumber(t, c.cr, 10000);
    SetNumber(t, c.d, 2);
    SetNumber(t, c.spornCt, 9);
    SetNumber(t, c.spornCr, 1800);
    SetNumber(t, c.spornD, 5);
    SetNumber(t, c.u0x, 0.4f);
    SetNumber(t, c.ux, 0.3f);
    SetNumber(t, c.u0z, 0.25f);
    SetNumber(t, c.uz, 0.1f);
}

// A flight still playing and one that reached its end by itself both count as playback;
// DemoFlightStopped acts only on these two.
bool IsPlaybackState(int state) {
    return state == RECORDER_PLAYBACK || state == RECORDER_DEMO_ENDED;
}

} // namespace

// Folders are skipped. The size is checked before each push, so the list stops at 250 entries even
// when more files match.
std::vector<std::string> AllDemosPlayList() {
    std::vector<std::string> list;
    for (const platform::FoundFile& f : platform::FindFiles("DEMO\\*.DMO")) {
        if (f.isFolder) continue;
        if (static_cast<int>(list.size()) >= kDemoPlayListSize) break;
        list.push_back("demo\\" + f.name);
    }
    return list;
}

// Each listed spelling is removed wherever it occurs, so "HELI\Bell.MOD" becomes "Bell"; any other
// spelling, such as "heli\" or ".MoD", stays in the name.
std::string DemoModelName(std::string path) {
    for (const char* cut : {"HELI\\", "Heli\\", "FLUGZEUG\\", "Flugzeug\\", ".MOD", ".mod", ".Mod"})
        EraseAll(path, cut);
    return path;
}

void ApplyDemoHeader(const DemoHeader& h, const std::string& modelName, std::span<ParamSlot> t) {
    // Only model type 1 means a plane; every other value in the header plays as a helicopter.
    const int type = h.modelType == 1 ? 1 : 0;
    // Defaults are loaded only when the table holds the other type. A table of the same type keeps
    // the pilot's values in every slot the header does not set.
    if (InfoOf(t).modelType != type) LoadDefaultParameters(t, type);
    // The type is set after the defaults, because loading the defaults replaces the table's slots.
    t[0].info.modelType = type;
    SetNumber(t, 12, h.modelSize);
    if (type == 0) {
        SetNumber(t, HelSlot::ROTORDURCHM_H, h.value1);
        // Rotor speed follows from the recorded diameter: a value1 of 250 gives 23.5. A NaN value1
        // gives NaN here, so both slots stay as they are.
        SetNumber(t, HelSlot::ROTORDREHZAHL_H, 0.094f * h.value1);
        SetNumber(t, HelSlot::HELI_RAUCHDICHTE, h.value2);
        SetSlotName(t[HelSlot::MOD_NAME], modelName);
        SetSlotName(t[HelSlot::HELI_SND_NAME], h.soundName);
        // Centre-of-gravity values are written only when the header's version carries them;
        // otherwise the table's own values stay.
        if (h.hasValues34) {
            SetNumber(t, HelSlot::D_SCHWERP_Y, h.value3);
            SetNumber(t, HelSlot::D_SCHWERP_Z, h.value4);
        }
        SetPlaybackContact(t, kHeliContact);
        return;
    }
    // The plane branch writes no value1, and it sets four control values instead.
    SetNumber(t, FluSlot::ACRO_RAUCHDICHTE, h.value2);
    SetNumber(t, FluSlot::W_GIER, h.wGier);
    SetNumber(t, FluSlot::W_NICK, h.wNick);
    SetNumber(t, FluSlot::W_ROLL, h.wRoll);
    SetNumber(t, FluSlot::W_KLAPPEN, h.wKlappen);
    SetSlotName(t[FluSlot::MOD_NAME], modelName);
    SetSlotName(t[FluSlot::ACRO_SND_NAME], h.soundName);
    if (h.hasValues34) {
        SetNumber(t, ParSlot::CG_FW_Y, h.value3);
        SetNumber(t, ParSlot::CG_FW_Z, h.value4);
    }
    SetPlaybackContact(t, kPlaneContact);
}

// Must run before PlayDemoList. It keeps a copy of the whole parameter table and the panorama so
// that EndDemoSeries can restore them. It also clears `named`, so values a flight left out are
// reported again in a new series.
void BeginDemoSeries(std::vector<std::string> list, bool playAll) {
    if (list.size() > static_cast<std::size_t>(kDemoPlayListSize)) list.resize(kDemoPlayListSize);
    PlayList.playList = std::move(list);
    PlayList.position = 0;
    PlayList.playAll = playAll;
    PlayList.listPlayed = false;
    PlayList.active = true;
    PlayList.savedTable.assign(std::begin(PhysikParamTable), std::end(PhysikParamTable));
    // When panorama mode is off, the saved path is empty, so the restore at the end also switches
    // panorama mode off.
    PlayList.savedPano = PanoramaMode ? Pano : std::string();
    PlayList.named.clear();
}

bool DemoSeriesGoesOn(bool controlWindow) {
    const auto& s = PlayList;
    // A negative position means no entry is playing.
    if (!s.active || s.position < 0) return false;
    const std::size_t next = static_cast<std::size_t>(s.position) + 1;
    // An empty entry ends the list just as its end does.
    if (next < s.playList.size() && !s.playList[next].empty()) return true;
    if (!s.playAll) return false;
    // A loop of one flight under the control window holds it at its end, as a flight played alone.
    const auto flights =
        std::count_if(s.playList.begin(), s.playList.end(), [](const std::string& e) { return !e.empty(); });
    // A play-all list with one flight gives false under the control window and true without it.
    return !controlWindow || flights > 1;
}

void EndDemoSeries(DemoSeriesHost& host) {
    // Playback is closed and the recorder set idle on every call, also when no series is active.
    Flugrecorder.ClosePlayback();
    Flugrecorder.RecorderState = RECORDER_IDLE;
    if (PlayList.active) {
        // `savedTable` was copied from this same table by BeginDemoSeries, so its size matches.
        std::copy(PlayList.savedTable.begin(), PlayList.savedTable.end(), std::begin(PhysikParamTable));
        Pano = PlayList.savedPano;
        PanoramaMode = Pano.empty() ? 0 : 1;
        // Asks for the scenery and model to be built again from the restored values.
        SceneryRebuild = 1;
        LoadedModelPath.clear(); // the pilot's model, built by his values again
    }
    PlayList.active = false;
    // The host is told after the globals are back, so its rebuild uses the pilot's table and
    // scenery.
    host.EndPlayback();
}

void PlayDemoList(DemoSeriesHost& host, platform::MessageService& messages) {
    auto& s = PlayList;
    const int count = static_cast<int>(s.playList.size());
    // Entries tried in this call: a looping list whose flights all became unplayable must end.
    int tried = 0;
    for (;; ++s.position) {
        // A position outside the list or an empty entry means the end of the list was reached.
        if (s.position < 0 || s.position >= count ||
            s.playList[static_cast<std::size_t>(s.position)].empty()) {
            // A list that does not loop ends here. So does a looping list in which no flight has
            // started yet, since a restart could never play anything.
            if (!(s.playAll && s.listPlayed) || tried > count) return EndDemoSeries(host);
            s.position = 0;
            if (count == 0 || s.playList[0].empty()) return EndDemoSeries(host);
        }
        ++tried;
        // With 3 entries whose models are all missing after an earlier flight played, entries 0, 1
        // and 2 are tried, the list wraps, entry 0 is tried as the fourth, and the fifth try ends
        // the series.
        if (tried > count + 1) return EndDemoSeries(host);
        const std::string& entry = s.playList[static_cast<std::size_t>(s.position)];
        std::error_code ec;
        // A missing file ends the series. A missing model or scenery, by contrast, only skips the
        // flight.
        if (!std::filesystem::is_regular_file(platform::ResolvePath(entry), ec)) return EndDemoSeries(host);
        const DemoError err = Flugrecorder.OpenPlayback(entry);
        if (err != DemoError::None) {
            // A damaged file is refused like one of an unknown format.
            messages.Show(DlgString(kUnknownDemoFormat), MessageButtons::Ok, MessageIcon::Stop);
            return EndDemoSeries(host);
        }
        const DemoHeader& h = Flugrecorder.header;
        // Values the flight plays without are named once a series, not at every turn of a loop.
        if (!h.leftOut.empty() && std::find(s.named.begin(), s.named.end(), entry) == s.named.end()) {
            s.named.push_back(entry);
            std::string names;
            for (const DemoValue v : h.leftOut)
                names += (names.empty() ? "" : ", ") + LeftOutName(v, h.modelType != 0);
            messages.Show(
                platform::FormatC(DlgFormat(dlgid::DemoValuesLeftOut).c_str(), entry.c_str(), names.c_str()),
                MessageButtons::Ok, MessageIcon::Exclamation);
        }
        const std::string model = host.LocateModel(h.modelPath);
        // The flight is closed and `continue` moves to the next position; nothing of the table or
        // scenery has been changed yet.
        if (model.empty() || (!h.sceneryPath.empty() && !host.SceneryFound(h.sceneryPath))) {
            Flugrecorder.ClosePlayback();
            continue;
        }
        // The header goes into the live table under the model's name with its folder and extension
        // removed.
        ApplyDemoHeader(h, DemoModelName(model), PhysikParamTable);
        // The flight's own scenery path; an empty path means no panorama.
        Pano = h.sceneryPath;
        PanoramaMode = Pano.empty() ? 0 : 1;
        SceneryRebuild = 1;
        // The model is built as the flight was recorded (its size, its centre of gravity, none for a file
        // before 4030): read again, also when the pilot flies the same file.
        LoadedModelPath.clear();
        // A flight plays only in its own scenery: one that could not be built (the build fell back to
        // another) ends the series, whose end puts the pilot's scenery back.
        if (host.BuildScenery() != 0 || Pano != h.sceneryPath ||
            Flugrecorder.RecorderState != RECORDER_PLAYBACK)
            return EndDemoSeries(host);
        // Set only once the scenery was built, so a looping list restarts only when a flight
        // actually got this far.
        s.listPlayed = true;
        if (!host.StartPlayback()) return EndDemoSeries(host);
        // The position stays on the playing entry; DemoFlightStopped advances it when the flight
        // ends.
        return;
    }
}

void DemoFlightStopped(DemoSeriesHost& host, platform::MessageService& messages) {
    // The state is read before playback is closed, and this earlier state decides between the next
    // entry and the end.
    const int state = Flugrecorder.RecorderState;
    if (!IsPlaybackState(state)) return;
    Flugrecorder.ClosePlayback();
    if (state == RECORDER_DEMO_ENDED && PlayList.active) {
        ++PlayList.position;
        PlayDemoList(host, messages);
        return;
    }
    EndDemoSeries(host);
}

RecordingOutcome SaveRecording(RecordingSaveHost& host, platform::MessageService& messages,
                               const DemoHeader& header) {
    // Without a running recording, nothing is touched and nothing is kept.
    if (Flugrecorder.RecorderState != RECORDER_RECORDING) return RecordingOutcome::Discarded;
    // Drops the recorded data and reports the recording as discarded; every path that gives up
    // goes through it.
    auto discard = [] {
        Flugrecorder.Discard();
        return RecordingOutcome::Discarded;
    };
    // The message names the temporary recording file and the system's reason for the failed write.
    if (!Flugrecorder.FinishRecording()) {
        messages.Show(
            NotWrittenText(dlgid::RecordingNotWritten, TMPDEMO_PATH, platform::SystemReason(Flugrecorder.WriteError())),
            MessageButtons::Ok, MessageIcon::Stop);
        return discard();
    }
    // A flight needs at least two records to be played, so a shorter one is not kept.
    if (Flugrecorder.RecordedRecords() < 2) {
        messages.Show(DlgString(dlgid::FlightTooShort), MessageButtons::Ok, MessageIcon::Exclamation);
        return discard();
    }
    DemoHeader h = header;
    std::string description, pilot;
    // The loop repeats the name dialog until a save succeeds, the recording is discarded or the
    // user cancels.
    for (;;) {
        if (!host.AskFlightName(h.modelPath, description, pilot)) return discard();
        h.description = description;
        h.pilot = pilot;
        // errno is cleared before each save, so `why` reflects only that save.
        errno = 0;
        auto r = Flugrecorder.Save(description, h, false);
        // Answering No to the overwrite question returns to the name dialog, which still shows the
        // typed description and pilot.
        if (r == CFlugrecorder::SaveResult::Exists) {
            if (messages.Show(DlgString(61297), MessageButtons::YesNo, MessageIcon::Question) !=
                platform::IDYES)
                continue;
            errno = 0;
            r = Flugrecorder.Save(description, h, true);
        }
        // Taken at once, before any message box can change errno.
        const int why = errno;
        switch (r) {
        case CFlugrecorder::SaveResult::Saved:
            return RecordingOutcome::Saved;
        case CFlugrecorder::SaveResult::BadName:
            messages.Show(DlgString(dlgid::FlightNameInvalid), MessageButtons::Ok, MessageIcon::Stop);
            // A refused name only shows its message; the loop then asks for another name.
            break;
        case CFlugrecorder::SaveResult::TooShort:
            return discard();
        case CFlugrecorder::SaveResult::TextTooLong:
            // Refused at the recording's start already; no other name can help.
            if (const auto t = DemoHeaderTextTooLong(h))
                messages.Show(platform::FormatC(DlgFormat(dlgid::FlightNotRecordable).c_str(),
                                                static_cast<int>(t->room), static_cast<int>(t->length),
                                                t->text.c_str()),
                              MessageButtons::Ok, MessageIcon::Stop);
            return discard();
        default:
            // The recording stays: another name (or Cancel) is the user's choice.
            messages.Show(
                NotWrittenText(dlgid::FileNotWritten, "demo\\" + description + ".dmo", platform::SystemReason(why)),
                MessageButtons::Ok, MessageIcon::Stop);
            break;
        }
    }
}
