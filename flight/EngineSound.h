#pragma once
// The engine sounds of the flown model: two looping 3D buffers per engine made from "name.wav"
// (full power) and "name_.wav" (idle), loaded at flight start and released at the stop. The flight
// models set frequency and volume through the sink; the step moves the buffers with the model.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "flight/HelModel.h"
#include "flight/SimBody.h"
#include "platform/sound/Sound.h"

// Where the aeroplane's engines sound: per rotor record, buffer 0 the full-power and 1 the idle loop.
class EngineSoundOutput {
  public:
    virtual ~EngineSoundOutput() = default;
    virtual bool HasEngineSound(int rotor) const = 0;
    virtual void SetEngine(int rotor, int buffer, int frequency, int volume) = 0;
};

struct EngineSoundPair {
    std::unique_ptr<platform::sound::SoundBuffer3D> buffer[2];
};

class EngineSounds : public EngineSoundSink, public EngineSoundOutput {
  public:
    // The application's device; null means no sound at all.
    platform::sound::SoundDevice* device = nullptr;
    // Waits between the engines of an aeroplane so their loops do not play in phase.
    std::function<void(float)> wait;
    // Finds a file by name below a model folder when it is not at its path; empty when absent.
    std::function<std::string(std::string_view folder, std::string_view fileName)> locate;
    EngineSoundPair rotors[4];

    // LoadEngineSounds: "lautlos" or a missing file loads nothing. Returns the number of engines
    // that got both buffers.
    int Load(int modelType, std::string_view soundName, const SimBody& body);
    // ReleaseEngineSounds.
    void Release();
    // MuteEngineSounds: every buffer silent, committed at once.
    void Mute();
    // Once per visual frame: the buffers follow the model, given in the flight's axes (x mirrored
    // for the sound like for the engine); the listener commits.
    void Position(const Vector3& position, const Vector3& velocity);
    // The listener at the pilot's eye, in engine axes (x already mirrored); `now` commits at once,
    // else it waits for the frame's commit. A placed listener stands still.
    void ListenerAt(const Vector3& enginePosition, bool now);
    // The listener looks where the camera looks (engine axes), committed with the frame.
    void ListenerFacing(const Vector3& direction, const Vector3& up);
    // The helicopter's sink (rotor record 0).
    void Set(int buffer, int frequency, int volume) override { SetEngine(0, buffer, frequency, volume); }
    bool HasEngineSound(int rotor) const override;
    void SetEngine(int rotor, int buffer, int frequency, int volume) override;
};

// The default search: the file name, case-insensitively, anywhere below the folder.
std::string LocateFileBelow(std::string_view folder, std::string_view fileName);
