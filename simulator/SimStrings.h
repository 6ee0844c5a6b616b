#pragma once
// The simulator's built-in German resources: string table, menus and dialog texts.
namespace platform {
class ResourceRegistry;
}

// String ids of our own (beside the system's).
namespace sid {
enum : int {
    DialogNotAvailable = 900,
    EditorMissing = 901,
    SoftwareRenderer = 902,
    AboutNotice = 903,
    AlreadyRunning = 904,
};
}

void RegisterSimulatorResources(platform::ResourceRegistry& resources);
