#pragma once
// Recorded flights from the program's side: the play-list series (chosen flights, or every flight in
// an endless loop), what a flight's header sets in the parameter table, and the naming and saving of
// a recording when its flight stops. The program answers through the two host interfaces, so the
// series and the save run in tests against the real recorder and files.
#include "flight/DemoFile.h"
#include "flight/ParamTable.h"
#include "flight/Recorder.h"

#include <span>
#include <string>
#include <vector>

namespace platform {
class MessageService;
}

// What a playback series needs of the program.
class DemoSeriesHost {
  public:
    virtual ~DemoSeriesHost() = default;
    // The model file as found by its path or by its name below the model folders; "" when missing.
    virtual std::string LocateModel(const std::string& path) = 0;
    virtual bool SceneryFound(const std::string& path) = 0;
    // Builds the scenery and model the globals name now; 0 on success. A panorama that fails may fall
    // back to another scenery (then `Pano` names that one).
    virtual int BuildScenery() = 0;
    // A flight is ready to play: the control window (in a window), the title, the flight's start.
    // False when the flight did not start.
    virtual bool StartPlayback() = 0;
    // The series ended and the table and scenery path are back: rebuild, still frame, title, and the
    // control window closed.
    virtual void EndPlayback() = 0;
};

// The series in play: its list, position, and what it put aside at its start.
struct DemoSeries {
    std::vector<std::string> playList; // "DEMO\<title>.DMO", at most kDemoPlayListSize
    int position = 0;
    bool playAll = false;    // the list repeats
    bool listPlayed = false; // a flight of the series started
    bool active = false;
    std::vector<ParamSlot> savedTable;
    std::string savedPano;
    std::vector<std::string> named; // flights whose left-out values were named in this series
};
extern DemoSeries PlayList;

constexpr int kDemoPlayListSize = 250;
constexpr int kUnknownDemoFormat = 61299;

// Every "DEMO\*.DMO" as "demo\<file name>", at most 250, in the order of the file search.
std::vector<std::string> AllDemosPlayList();

// The model's name as the parameter table keeps it: the path without its type folder and extension.
std::string DemoModelName(std::string path);

// What a flight's header sets in a table: model type, size and the values its version has, the
// model and sound names, and the fixed ground contact of playback. A table of the other model type
// first gets that type's defaults, so every slot means what the flight models read.
void ApplyDemoHeader(const DemoHeader& h, const std::string& modelName, std::span<ParamSlot> table);

// Puts the table and scenery aside and starts a new series at its first entry (nothing is played
// yet: PlayDemoList does that).
void BeginDemoSeries(std::vector<std::string> list, bool playAll);
// Plays the entry at the position, skipping flights whose model or scenery is missing; ends the series
// when none is left (a play-all list starts again once a flight of it played).
void PlayDemoList(DemoSeriesHost& host, platform::MessageService& messages);
// Whether a flight follows the one playing: an entry comes after it, or the list loops (under the
// control window only a list of more than one flight: a single flight is held at its end there).
bool DemoSeriesGoesOn(bool controlWindow);
// The table and scenery back, the recorder idle, the host told.
void EndDemoSeries(DemoSeriesHost& host);
// The flight of a playback stopped: a flight that ended by itself is followed by the next entry;
// any other stop ends the series.
void DemoFlightStopped(DemoSeriesHost& host, platform::MessageService& messages);

// What the save of a recording needs of the program.
class RecordingSaveHost {
  public:
    virtual ~RecordingSaveHost() = default;
    // The save-flight dialog; false when cancelled. `description` and `pilot` keep what was typed.
    virtual bool AskFlightName(const std::string& model, std::string& description, std::string& pilot) = 0;
};

enum class RecordingOutcome { Saved, Discarded };
// At the stop of a recorded flight: the last records written, the name asked (an existing flight is
// overwritten only on Yes), the flight saved. A failed save says which file and why and asks again, so
// the flight is lost only when the user cancels; a recording that could not be written whole is not
// kept, and the message says so. The recorder is idle afterwards.
RecordingOutcome SaveRecording(RecordingSaveHost& host, platform::MessageService& messages,
                               const DemoHeader& header);
