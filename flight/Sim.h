#pragma once
// The simulation step and reset: one physics sub-step per call, a visual frame every n calls.
#include <functional>
#include <string>
#include <vector>

#include "flight/Attitude.h"
#include "flight/Contact.h"
#include "flight/EngineSound.h"
#include "flight/FluModel.h"
#include "flight/FluMoveParts.h"
#include "flight/HelModel.h"
#include "flight/Recorder.h"
#include "flight/Smoke.h"
#include "flight/Training.h"

// Simulation parameters (values of the simulation table, by key) and the settings the step reads.
struct SimParams {
    float STARTHOEHE = 0;      // start height above the start place, m (0: on the ground)
    float V_START = 0;         // forward speed of a start in the air or by hand, m/s
    float V_WIND = 0;          // mean wind, m/s
    float V_WIND_TOL = 0;      // gusts and turbulence, m/s (at most V_WIND)
    float WINDRICHTG_TOL = 0;  // wind direction swing, degrees
    float WINDRICHTUNG = 0;    // wind direction, degrees
    float AUFWIND = 0;         // upwind everywhere, m/s
    float THERM_AUFWIND = 0;   // lift inside a thermal, m/s (0: no thermals)
    int THERM_SICHTBAR = 0;    // thermals shown
    float MOTORAUSFALLW = 0;   // engine failure chance, % per second
    float HR_AUSFALLW = 0;     // tail drive failure chance, % per second
    float ZEITDEHNUNG = 1;     // slow motion: simulated time runs this many times slower
    float K_TRAEGHEIT = 50;    // camera smoothing 0..100 (above 99.9 the camera stands still)
    float ZOOMFAKTOR = 1;      // how fast the view narrows with the model's distance
    float OBJEKTIV = 40;       // lens angle near the pilot, degrees
    float FARBAUSBLENDUNG = 0; // light fading toward the sun, % of a full circle
    float KAMERAHOEHE = 1.7f;  // pilot's eye above the ground, m
    float KAMERA_X = 0;        // pilot's place, m
    float KAMERA_Z = -15;
    float W_PROMENADE = 10;       // walk-around speed, degrees per second
    float T_NEUSTART = 2;         // still picture after a crash and standstill time before a restart, s
    int SIM_SMOKE = 0;            // smoke trail on
    float GRASHOEHE = 0;          // grass height, m
    float GELAENDEERHEBUNGEN = 0; // hill height of the 3D world, m
    float GELAENDEPARAMETER1 = 0; // hill shape parameters
    float GELAENDEPARAMETER2 = 0;
    float MAX_FPS = 100; // frame-rate limit, frames per second
    // settings
    int HELISTART = 0, FLUGZEUGSTART = 0, KOLLISIONSERKENNUNG = 0, DATENANZEIGE = 0, HINTERHERFLUG = 0;
    int ViewMode = 0;
    int Schwebeflugtraining_Start = 8, Schwebeflugtraining_Ruecken = 0, Torquetraining_Start = 8;
    int SimSound = 0;

    // Keeps values that are divided by or used as limits inside a safe range.
    void Sanitize();
    // The keyed slots of the simulation table (settings keep their current values).
    void ReadTable(std::span<const ParamSlot> table);
};

// A start place of the 3D world: its kind, point and heading in degrees.
struct StartPlace {
    int kind = 0;
    Vector3 point{0, 0, 0};
    float heading = 0;
};

struct GustGenerator {
    float segStart = 0, segEnd = 0, duration = 1, startValue = 0, target = 0, diff = 0, max = 0, min = 0,
          base = 1, output = 0;
};

struct Thermal {
    Vector3 centre{0, 0, 0};
    float radiusSq = 0, radius = 0, heightSq = 0, height = 0, start = 0, end = 0, strength = 0;
    bool active = false, visible = false;
};

// What the step needs from the rest of the program. Headless: no device, no recorder, no sound.
class SimServices {
  public:
    virtual ~SimServices() = default;
    virtual float GetFrameStep(int restart) = 0;
    virtual void WaitSeconds(float seconds) = 0;
    virtual void ReadFunctions(FunctionValues& fv) = 0;
    virtual bool DeviceReady() { return false; }
    // Positions the model frame, renders, paces and presents one frame.
    virtual void RenderFrame(const SimBody&, const struct FlightState&) {}
    virtual void MuteEngineSounds() {}
    // A panorama scenery, when one is shown (none headless): whether it is, the lowest height a
    // model may reach there (its lowest vertex less 2 m), how deep the model stands behind one of
    // its obstacles (negative: behind), and its rotor-strike test, which marks a struck rotor's
    // in-use word. The drawing branch is the panorama's own RenderFrame.
    virtual bool PanoramaShown() { return ActivePanoramaGround != nullptr; }
    virtual float PanoramaCrashFloor() {
        return ActivePanoramaGround ? ActivePanoramaGround->CrashFloor() : -1e30f;
    }
    virtual float ClipBehindObstacle(const SimBody& body) {
        return ActivePanoramaGround ? ActivePanoramaGround->ClipBehindObstacle(body.position) : 0;
    }
    virtual void CheckRotorStrike(SimBody& body) {
        if (ActivePanoramaGround) ActivePanoramaGround->CheckRotorStrike(body);
    }
    // Once a frame: blades, blur discs, coning and disc tilt follow the flown rotors (dt signed by
    // the turning direction).
    virtual void UpdateRotorVisuals(const SimBody&, float /*n*/, float /*dt*/) {}
    // Once a frame for the aeroplane: its control surfaces follow the deflections.
    virtual void MoveControlSurfaces(const ControlDeflections&) {}
    // Camera in engine axes (x negated) with the field of view in radians.
    virtual void SetCameraPosition(const Vector3&) {}
    virtual void SetCameraOrientation(const Vector3& /*dir*/, const Vector3& /*up*/) {}
    virtual void SetFieldOfView(float) {}
    // The picture's vertical field for a field of view (radians); headless the picture is square.
    virtual float VerticalFieldOfView(float fov) { return fov; }
    // The space key in the 3D world: the traffic circuits shown next (none, asphalt, grass, both).
    virtual void NextCircuitDisplay() {}
    // Whether the model flies into one of the world's fixed obstacles or trees.
    virtual bool HitsObstacle(const SimBody&) { return false; }
    // Light fading with the view against the sun: the scenery's sun and offset, the engine's scale.
    virtual Vector3 SunDirection() { return Vector3{0, 1, 0}; }
    virtual float LightScaleOffset() { return 0; }
    virtual void SetLightScale(float) {}
    // The pacing part of the reset.
    virtual void ResetPacing(const SimParams&) {}
    // Reloads the flown model when its file changed or it was damaged (restarts call it).
    virtual void LoadModelIfChanged() {}
    // The reset clears the flown model's reload flags.
    virtual void ClearReloadFlags() {}
    // The settings the reset reads: start places, collision detection, data display, chase view.
    virtual void ReadSettings(SimParams&) {}
};

// The program's own services: the frame clock, the crash wait and the control-function table.
class CoreSimServices : public SimServices {
  public:
    float GetFrameStep(int restart) override;
    void WaitSeconds(float seconds) override;
    void ReadFunctions(FunctionValues& fv) override;
};

// A model type's forces and moments for one sub-step: writes each axis' moment and the body force.
using ForceFunction = std::function<void(AxisState& yaw, AxisState& pitch, AxisState& roll, Vector3& force,
                                         const ForceInputs& in)>;

struct FlightState {
    ForceFunction CurrentForceFunction;
    int modelType = 0;
    int restartPending = 0;
    int startPlace = 0;
    int subStepCounter = 7;
    float promCentreX = 0, promCentreZ = 0, promRadius = 0, promAngle = 0, promSpeed = 0;
    GustGenerator windDir, windSpeed;
    float turb[6] = {}, turbNext[6] = {};
    Vector3 meanWind{0, 0, 0}, wind{0, 0, 0};
    Vector3 contactMoment{0, 0, 0}, contactForce{0, 0, 0};
    ContactSlopes contactSlopes; // of this sub-step's contact forces, taken implicitly by the integration
    Vector3 bodyForce{0, 0, 0}, worldForce{0, 0, 0}, weight{0, 0, 0};
    Vector3 bodyVelocity{0, 0, 0}, worldVelocity{0, 0, 0}, prevWorldVelocity{0, 0, 0};
    Vector3 accel{0, 0, 0}, prevAccel{0, 0, 0};
    float accelLimitSq = 0, accelSq = 0;
    float steering = 0, steeringLimit = 0;
    float targetHeading = 0, modelHeading = 0;
    float lightFadeSpan = 0;
    float windDirection = 0, windSpeedNow = 0;
    float recordTime = 0;
    float rateTime = 0;
    int frameCounter = 0;
    float invMass = 1;
    float pilotDistance = 10;
    float standstill = 0;
    float dt = 0.01f;
    float frameTime = 0.01f;
    AxisState roll, pitch, yaw;
    int prevContactCode = -1, contactCode = -1;
    float simTime = 0.01f;
    Vector3 startPosition{0, 0, 0};
    float n = 7;
    float originHeight = 0;
    Thermal thermal;
    Vector3 bodyWind1{0, 0, 0}, bodyWind2{0, 0, 0};
    float frameRate = 0;
    bool lastRuleTrapezoid = false; // which rule integrated the last sub-step
    // camera
    float lensFactor = 1, zoomLength = 1;
    float fieldOfView = 0.7f; // radians, as last given to the engine
    Vector3 lastCameraDirection{0, 0, 1};
    bool trackRestart = true;
    float trackTime = 0;
    Vector3 trackSmoothed{0, 0, 1};
};

class Sim {
  public:
    FlightState fs;
    SimParams sp;
    HelModel hel;
    FluModel flu;
    // 0 helicopter, 1 aeroplane: the parameter table's INFO type when useTables, else as set.
    int modelType = 0;
    // The flight recorder and the demo control window; none headless (no recording, no playback).
    CFlugrecorder* recorder = nullptr;
    DemoControl* demoControl = nullptr;
    // The engine sounds of the flown model, positioned every visual frame; none headless.
    EngineSounds* sounds = nullptr;
    SimBody model;
    std::vector<StartPlace> startPlaces;
    SimServices* services = nullptr;
    TrainingHolds* holds = &Training;
    SmokeTrail smoke;
    FunctionValues functions;
    Vector3 pilotPosition{0, 1.7f, -15};
    int pendingKey = 0;
    int simRunning = 0;
    std::string statusLine;
    int restarts = 0; // flights restarted after a crash or a standstill
    // Flights that crashed by themselves, one after the other, each restarted by the step: within their
    // first second, or whatever their length without the pilot moving a control.
    int selfRestarts = 0;
    // Set when the step stopped a flight that crashed by itself after every restart, instead of restarting
    // it for ever; the program says so and clears it.
    bool stoppedRestarting = false;
    // Take the parameters from PhysikParamTable and SimParamTable at every preparation, and
    // write back what the flight changes in them (the hover tail pitch, a cut wind tolerance).
    bool useTables = false;

    // Derives the flight model's constants (PrepareHelModel or PrepareFluModel by the model type).
    void PrepareModel();
    void ResetSimulation();
    float SimulationStep();

    float GustStep(GustGenerator& g);
    void ThermalStep(float& value, float& next);
    void SpawnThermal(Thermal& t, float time, const Vector3& p);
    void MovePilot(int key, float dt);
    // The camera direction toward the model, smoothed by s (negative restarts the smoothing).
    Vector3 TrackModel(const Vector3& position, float s);
    // Field of view and camera direction from the pilot's eye; returns the direction.
    Vector3 UpdatePilotView();
    float FieldOfView(float distance) const;
    // The light scale of a view from the pilot toward the model, 0..1.
    float LightScale(const Vector3& sun, float offset) const;

    // The flight model's force function for the current model type.
    ForceFunction SelectForceFunction();
    // Parameter slot 12: rotor diameter or span.
    float ModelSize() const { return modelType == 1 ? flu.p.SPANNWEITE : hel.p.ROTORDURCHMESSER; }
    bool Recording() const { return recorder && recorder->RecorderState == RECORDER_RECORDING; }
    bool Playing() const { return recorder && recorder->RecorderState == RECORDER_PLAYBACK; }

  private:
    float ClampToSlot(float v, int slot, float lo, float hi) const;
    // Reset, in order.
    void ResetDerivedConstants();
    void ChooseStartPlace();
    float TrainingHeading(const Vector3& pos, int start) const;
    // Where a flight starts: the kind of ground, the origin's place and heading (degrees; -180 none of its
    // own), the place's own heading, and how the model starts there.
    enum class StartGround { World, Runway, Place, None };
    struct StartSpot {
        StartGround ground = StartGround::World;
        Vector3 pos{0, 0, 0};
        float heading = 0, placeDirection = 0;
        bool inAir = false, torque = false, thrown = false, freeInAir = false;
    };
    Vector3 PlaceAtStart();
    StartSpot FindStartSpot();
    void RaiseOverPlace(StartSpot& s);
    void PoseAtStart(StartSpot& s);
    void StandOnGear(StartSpot& s);
    Vector3 HoverTrainingStart(Vector3 pos);
    void TakeStartPosition(const Vector3& pos);
    void ResetWind();
    void ResetPilotView(const Vector3& pos);
    void ResetThermal(const Vector3& pos);
    Vector3 StartWind(const Vector3& pos) const;
    void ResetCounters();
    void ResetModelState(const Vector3& pos);

    // Step, in order.
    bool TakePendingKey();
    bool Panorama() const { return services && services->PanoramaShown(); }
    void PanoramaCrashTests();
    void UpdateWind();
    void ReadControls();
    void UpdateGroundContact();
    ContactParams ContactParamsFromModel() const;
    void ComputeContactForces();
    bool LastSubStep() const;
    // The aeroplane's control deflections of the last sub-step, in degrees.
    ControlDeflections ControlSurfaceDeflections() const;
    // Camera and listener to the pilot's eye; the reset leaves the listener to the frame's commit.
    void PlaceCamera(bool listenerNow = true);
    void VisualFrame(float& result);
    void AnimateGear();
    void UpdateSmokeAndThermal();
    void UpdateStatusLine();
    void DrawFrame();
    void AdvanceFrameClock(float& result);
    void ApplyCrashRules();
    // Position, velocity, attitude and rates are all numbers.
    bool FlightIsNumber() const;
    bool Crash(float& result);
    // Whether this crash (or a broken model's restart at standstill) is the last of a row of flights that
    // each crashed by themselves: the flight is then stopped rather than started again.
    bool RestartsAgainAndAgain();
    // Whether the pilot moved a control since the flight started (the controls of its first sub-step).
    void WatchControls();
    void ApplyTrainingLocks();
    void ComputeForces();
    bool StandstillRestart(float& result);
    void Integrate();
    float HeldHeadingError(float current);
    void ApplyTrainingHolds();
    void MoveCamera();

    void Restart();
    // The still picture of a new start: one nested step. -1, or the stop (below -2) that step asked for.
    float StillStep();
    // The recorder's part of a sub-step: false when a demo ended (the step returns -2.5).
    bool RecorderStep();
    void RecordModelValues();
    void PlaybackModelValues();
    bool nested_ = false;
    float resetTime_ = 0;          // the simulation time of the last reset
    float startControls_[12] = {}; // the control values of the flight's first sub-step
    bool controlsTaken_ = false, pilotMoved_ = false;
    // The model has not left the ground since the last reset.
    bool standingSinceStart_ = false;
    Vector3 startNormal_{0, 1, 0}; // the ground normal of the start place
};

// The number of sub-steps per frame for a frame time.
float SubStepCount(float frameTime);
// The sub-steps of a frame of n (SubStepCount) at a time stretch: fast motion (below 1) takes more of them,
// each no longer than at 1, where the ground's springs hold; slow motion and real time keep n.
float FastMotionSubSteps(float n, float zeitdehnung);

// The program's flight, and the step, reset and preparation as the rest of the program calls them.
extern Sim Simulation;
float SimulationStep();
void ResetSimulation();
void PrepareHelModel();
