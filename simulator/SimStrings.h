#pragma once
// The simulator's built-in German resources: string table, menus and dialog texts.
namespace platform {
class ResourceRegistry;
}

// String ids by name: the system's, and our own from 900.
namespace sid {
enum : int {
    NeedsColourDepth = 1,
    NoGraphicsDriver = 3,
    NoHardwareDriver = 7,
    SimulationFps = 8,
    NeedsOpenGL = 9,
    SimulationStopped = 10,
    InterfaceNotAnswering = 11,
    NoHardwareDriverStart = 61204,
    SimulationRunning = 61205,
    IniWriteError = 61246,
    Ready = 61287,
    RecordingKBytes = 61296,
    FileWriteError = 61298,
    HomepageError = 61319,
    EditorMissing = 901,
    SoftwareRenderer = 902,
    AboutNotice = 903,
    AlreadyRunning = 904,
    NoBrowser = 909,
    HelpPageError = 910,
    OpenerExitStatus = 911,
    OpenerSignal = 912,
    OpenerNotStarted = 913,
    PageMissing = 914,
    LinkRefused = 915,
    // A settings or simulation file that was refused, and what came of it.
    SettingsTooLarge = 960,
    SettingsUnreadable = 961,
    SettingsDefaultsAtStart = 962,
    SettingsUnchanged = 963,
    // The settings file could not be written (%s: its path).
    SettingsNotWritable = 964,
    RestartsStopped = 970, // a flight that crashed by itself after every restart was stopped
    SkyRefused = 971,      // a sky file whose values cannot be used: the default sky is shown
};
}

void RegisterSimulatorResources(platform::ResourceRegistry& resources);
