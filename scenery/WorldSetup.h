#pragma once
// The world's life with a device: InitWorld after the device exists (records, receivers, frames, the
// flown model's shadow, the smoke texture, the first scenery with its fall-backs), ReleaseWorld before the
// device goes; BuildScenery between them whenever what the world looks like changed. The application
// answers through a SceneryHost; a panorama scenery plugs in through a PanoramaScenery.
#include <functional>
#include <string>
#include <vector>

namespace platform {
class Device;
}

// What the scenery build needs from the application (all on the user-interface thread).
class SceneryHost {
  public:
    virtual ~SceneryHost() = default;
    virtual void UpdateTitle() {}
    virtual void UpdateSceneryLinkMenu() {}
    virtual void SetWaitCursor(bool /*on*/) {}
    enum class Icon { None, Error, Stop };
    // A message box with the string-table text `id` (already formatted in `text`).
    virtual void ShowMessage(int /*id*/, const std::u16string& /*text*/, Icon /*icon*/) {}
    virtual std::u16string LoadText(int id);
    // The model dialogs; false when the user cancelled.
    virtual bool OnModelParameters() { return false; }
    virtual bool OnModelSelect() { return false; }
    // The world file cannot be read: save the settings and end the program with `code` (no return into
    // the build is expected to draw anything; the build returns kSceneryFatal right after).
    virtual void EndProgram(int /*code*/) {}
};

// The panorama branch of the build (installed by the panorama scenery; null: no panorama can load).
class PanoramaScenery {
  public:
    virtual ~PanoramaScenery() = default;
    // Loads the .wlp and becomes the active scenery; non-zero on failure (then nothing stays active).
    virtual int Load(const std::string& wlpPath) = 0;
    // Releases the active panorama (also called by the world's release).
    virtual void Release() = 0;
    // The active panorama's shadow colour, intensity and softness values (r, g, b, intensity, p1, p2, p3).
    virtual bool ShadowValues(float out[7]) = 0;
};

constexpr int kSceneryOk = 0;
constexpr int kSceneryPanoramaFailed = -1;
constexpr int kSceneryModelMissing = -2;
constexpr int kSceneryFatal = -3; // the world file could not be read; the program is ending

void SetSceneryHost(SceneryHost* host);         // null: a silent host
void SetPanoramaScenery(PanoramaScenery* pano); // null: none

// The scenery-rebuild flag of the application.
extern int SceneryRebuild;
// The world file the set-up names.
extern std::string WorldFilePath;

// The scenery the settings name: the 3D world or a panorama (PanoramaMode, Pano) and the panorama's tile
// count (Panoaufloesung).
struct ScenerySetting {
    int panoramaMode = 0;
    std::string pano;
    int tiles = 0;
    bool operator==(const ScenerySetting&) const = default;
};
ScenerySetting CurrentScenerySetting();

void InitWorld(platform::Device* device);
void ReleaseWorld();
// Builds what the settings name: with the rebuild flag set the scenery, always the flown model.
// kSceneryPanoramaFailed leaves the flag set and no scenery at all: callers go through
// BuildSceneryOrFallBack.
int BuildScenery();
// Every build of the program goes through here. BuildScenery; a panorama that fails falls back to
// `previous` (the setting before the command that changed it, when that is another panorama or another
// tile count), then to the 3D world (mode 0, `Pano` empty), each failure with its own message. The
// result is never kSceneryPanoramaFailed: no flight starts into a panorama that is not there.
int BuildSceneryOrFallBack(const ScenerySetting* previous = nullptr);
// BuildScenery; while the flown model fails: the model parameters, build again, the model selection,
// build again. A cancelled dialog ends the loop with kSceneryModelMissing.
int LoadSceneryRetry();

// Lives around a build whose panorama, when it fails, gives way to the 3D world: the panorama's failure
// message then also says that the 3D world is shown instead. Every such fall-back builds inside one.
class WorldStandsIn {
  public:
    WorldStandsIn();
    ~WorldStandsIn();
    WorldStandsIn(const WorldStandsIn&) = delete;
    WorldStandsIn& operator=(const WorldStandsIn&) = delete;
    static bool Now();
};

// A panorama's failure message that waits: `tell` shows it with `addition` after its text.
struct HeldPanoMessage {
    std::function<void(const std::u16string& addition)> tell;
};
// Lives around a build whose panorama failure is told only once the caller knows what stands in for it:
// the panorama's messages go into `held` meanwhile.
class HoldPanoMessages {
  public:
    explicit HoldPanoMessages(std::vector<HeldPanoMessage>& held);
    ~HoldPanoMessages();
    HoldPanoMessages(const HoldPanoMessages&) = delete;
    HoldPanoMessages& operator=(const HoldPanoMessages&) = delete;
    static std::vector<HeldPanoMessage>* Now(); // null when no build holds its messages
  private:
    std::vector<HeldPanoMessage>* before_;
};

// What a shown scenery leaves out or could not renew is told once per scenery the pilot loads (the
// start, a scenery or resolution chosen, a saved simulation opened): the rebuilds between say nothing
// again about the same `subject` (a text in no language). True when notice `id` on it is to be told now.
bool FirstSceneryNotice(int id, const std::string& subject);
// The pilot loads a scenery: its notices are told again.
void ForgetSceneryNotices();

// The texture resources the world uses (smoke puff 195, obstacle pattern 209) are registered by InitWorld
// from the bytes the build generated; this makes them available without a device (tools, tests).
void RegisterSceneryResources();
