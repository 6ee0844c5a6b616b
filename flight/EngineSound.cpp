/*
 * Loads, places and silences the engine loops of the flown model. Load finds two files per sound
 * name, name.wav for full power and name_.wav for idle, in the model type's folder or by a search
 * below it. It then makes one pair of looping 3D buffers for each engine, started silent, so the
 * flight models later change only frequency and volume through Set or SetEngine. Position and the
 * listener calls move buffers and listener every frame. Most settings are deferred on the device
 * and take effect only at CommitDeferredSettings.
 */
#include "flight/EngineSound.h"

#include <filesystem>

#include "flight/WaveFile.h"
#include "platform/base/Paths.h"

std::string LocateFileBelow(std::string_view folder, std::string_view fileName) {
    // The one search below a model folder, as deep as the model lists look: a deep tree must not hold up
    // a flight's start.
    return platform::FindFileBelow(folder, fileName);
}

int EngineSounds::Load(int modelType, std::string_view soundName, const SimBody& body) {
    // Release comes first, so a reload never keeps an earlier flight's buffers; every early return
    // below therefore leaves each rotor without buffers.
    Release();
    // No device, no name, the silent name "lautlos" or a name longer than 255 characters loads
    // nothing and returns 0.
    if (!device || soundName.empty() || soundName == "lautlos" || soundName.size() > 255) return 0;
    // The name comes from a parameter file or a demo: it stays inside the sound folders.
    if (platform::LeavesFolder(soundName)) return 0;
    // Type 0 looks in "heli", any other type in "flugzeug".
    const std::string folder = modelType == 0 ? "heli" : "flugzeug";
    std::string paths[2];
    const char* suffix[2] = {".wav", "_.wav"};
    // Both paths must resolve before any buffer is made. When a file is not at folder\name, the
    // injected locate hook, or LocateFileBelow without one, searches for it; an empty result ends
    // the load with 0.
    for (int i = 0; i < 2; ++i) {
        std::string name = std::string(soundName) + suffix[i];
        paths[i] = folder + "\\" + name;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(platform::ResolvePath(paths[i]), ec)) {
            paths[i] = locate ? locate(folder, name) : LocateFileBelow(folder, name);
            if (paths[i].empty()) return 0;
        }
    }
    int loaded = 0;
    for (int r = 0; r < 4; ++r) {
        // A helicopter sounds only through rotor record 0. An aeroplane sounds through each record
        // whose engine flag the body carries, which FluModel::Prepare sets, so those flags must be
        // set before Load.
        bool engine = modelType == 0 ? r == 0 : body.rotors[r].engine != 0;
        if (!engine) continue;
        // Before each aeroplane engine but the first, the wait hook runs for 0.3 s, so the loops
        // start out of step.
        if (loaded > 0 && wait) wait(0.3f);
        for (int b = 0; b < 2; ++b) {
            auto buffer = LoadWaveSoundBuffer(device, paths[b]);
            // A failed load clears this engine's pair, which may already hold buffer 0, and
            // returns the engines completed so far; those keep playing silently.
            if (!buffer) {
                // That engine and the ones after it stay silent.
                rotors[r].buffer[0].reset();
                rotors[r].buffer[1].reset();
                device->CommitDeferredSettings();
                return loaded;
            }
            // Started looping but silent, so frequency and volume changes alone bring the engine
            // in and the loop never has to be restarted.
            buffer->SetVolume(platform::sound::VOLUME_SILENT);
            buffer->Play(true);
            buffer->SetMaxDistance(150);
            buffer->SetMinDistance(7);
            rotors[r].buffer[b] = std::move(buffer);
        }
        ++loaded;
    }
    // One commit applies the distance settings of all engines at once.
    device->CommitDeferredSettings();
    return loaded;
}

void EngineSounds::Release() {
    for (EngineSoundPair& p : rotors)
        for (auto& b : p.buffer) {
            // Each buffer is stopped before it is dropped.
            if (b) b->Stop();
            b.reset();
        }
}

void EngineSounds::Mute() {
    for (EngineSoundPair& p : rotors)
        for (auto& b : p.buffer)
            if (b) b->SetVolume(platform::sound::VOLUME_SILENT);
    if (device) device->CommitDeferredSettings();
}

void EngineSounds::Position(const Vector3& position, const Vector3& velocity) {
    for (EngineSoundPair& p : rotors)
        for (auto& b : p.buffer)
            if (b) {
                // x is negated because the flight's axes mirror x against the sound engine's; the
                // velocity is mirrored the same way.
                b->SetPosition({-position.x, position.y, position.z});
                b->SetVelocity({-velocity.x, velocity.y, velocity.z});
            }
    if (device) device->CommitDeferredSettings();
}

bool EngineSounds::HasEngineSound(int rotor) const {
    // True only when both loops of that engine loaded. A pair missing either buffer counts as no
    // sound, and EngineSoundStep skips it.
    return rotor >= 0 && rotor < 4 && rotors[rotor].buffer[0] && rotors[rotor].buffer[1];
}

void EngineSounds::SetEngine(int rotor, int buffer, int frequency, int volume) {
    // Out-of-range indices and empty buffers are ignored, so the flight models may call this for
    // any engine. Nothing is committed here: the change waits for the next commit, such as
    // Position's.
    if (rotor < 0 || rotor >= 4 || buffer < 0 || buffer > 1) return;
    auto& b = rotors[rotor].buffer[buffer];
    if (!b) return;
    b->SetFrequency(frequency);
    b->SetVolume(volume);
}

void EngineSounds::ListenerAt(const Vector3& p, bool now) {
    if (!device) return;
    device->SetListenerPosition({p.x, p.y, p.z});
    // A placed listener always gets zero velocity.
    device->SetListenerVelocity({0, 0, 0});
    if (now) device->CommitDeferredSettings();
}

void EngineSounds::ListenerFacing(const Vector3& d, const Vector3& u) {
    // Not committed here; it takes effect with the frame's next commit.
    if (device) device->SetListenerOrientation({d.x, d.y, d.z}, {u.x, u.y, u.z});
}
