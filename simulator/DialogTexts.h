#pragma once
// Texts of the simulator's dialogs by string id: the resources in force (a language pack), else the
// built-in German text. Our own ids for the dialogs' messages lie at 950 and up.
#include <map>
#include <string>
#include <utility>

namespace platform {
class ResourceRegistry;
}

namespace dlgid {
enum : int {
    FncInvalid = 950,          // a .FNC that is short or names a channel beyond 8
    FlightNameInvalid = 951,   // a flight description that cannot be a file name
    FlightHeaderInvalid = 952, // a flight file whose header is damaged
    FlightTooShort = 953,      // a recording of fewer than two records
    NamesNotOffered = 954,     // files a list leaves out: the settings cannot keep their names
    NameNotKept = 955,         // a parameter file name the settings cannot keep
    DemoValuesLeftOut = 956,   // a recorded flight played without values of its header that cannot be used
    // The names 956 gives those values by.
    DemoSound = 940,
    DemoRotorDiameter = 941,
    DemoSpan = 942,
    DemoTailRotorDiameter = 943,
    DemoSmokeDensity = 944,
    DemoCgBelowHead = 945,
    DemoCgAheadOfHead = 946,
    DemoCgAboveWheel = 947,
    DemoCgAheadOfWheel = 948,
    DemoRudder = 949,
    DemoElevator = 957,
    DemoAileron = 958,
    DemoFlap = 959,
    FlightNotRecordable = 980,  // a recording refused: a path its header cannot hold whole
    ParFilesBeyondList = 981,   // parameter files beyond the most the model selection lists
    FlightsNotListed = 982,     // recorded flights the flight list leaves out, with their reasons
    FlightUnreadable = 983,     // reasons: the file cannot be read,
    FlightUnknownVersion = 984, // its version is none the program reads,
    FlightDamaged = 985,        // its header does not fit the file,
    FlightNoRecords = 986,      // it holds fewer than two records
    RecordingNotWritten = 987,  // a recording whose scratch file could not be written: file, reason
    FileNotWritten = 988,       // a file that could not be written: file, reason
    IsTheSettingsFile = 989     // the reason when a saved simulation would be the settings file itself
};
}

std::string DlgString(int id);
// The same for a text that is filled in: a pack's text only when it takes the built-in conversions.
std::string DlgFormat(int id);
// A dialog's control text (control 0 the caption), else the built-in German one.
std::string DlgText(int dialogId, int controlId, const char* german);
// Every dialog text asked for so far with its German text (for the language pack check).
std::map<std::pair<int, int>, std::string>& DialogTextsInUse();
// Adds the built-in German strings of the dialogs that the registry does not hold yet.
void RegisterDialogStrings(platform::ResourceRegistry& resources);
// Every string id the dialogs use (for the language pack check).
const int* DialogStringIds(int& count);
