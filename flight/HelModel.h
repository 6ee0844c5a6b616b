#pragma once
// The helicopter flight model: blade-element main and tail rotor, engine with clutch, freewheel
// and governor, gyro and tail servo, flapping disc, fuselage drag, ground effect and vortex ring.
#include <string>

#include "flight/Attitude.h"
#include "flight/ParamTable.h"
#include "flight/SimBody.h"
#include "transmitter/Shaping.h"

// The control-function values the flight models read (function number 0..11), with whether a
// channel is assigned; the step fills this from the control-function table each sub-step.
struct FunctionValues {
    float value[12] = {};
    bool assigned[12] = {};
    float Get(int f) const { return assigned[f] ? value[f] : 0.0f; }
};

// What the step gives a flight model's force function for one sub-step. The function writes the
// three axes' moments and the body force.
struct ForceInputs {
    Vector3 position{0, 0, 0};      // the model's origin, world axes (m)
    Vector3 bodyVelocity{0, 0, 0};  // m/s, body axes
    Vector3 worldVelocity{0, 0, 0}; // m/s, world axes
    int contactCode = -1;           // -1 airborne, 0.. highest contact slot, -2 crashed
    const FunctionValues* functions = nullptr;
    float pilotDistance = 10;   // m
    float dt = 0.01f;           // the sub-step (s)
    float simTime = 0;          // s since the reset
    bool lastSubStep = false;   // the sub-step right before a visual frame
    float n = 7;                // sub-steps per frame
    int* restartFlag = nullptr; // the step's flag that the aeroplane clears
};

// Helicopter physics parameters: the slot values of the parameter table, by key. Angles are in
// degrees and speeds in rpm, as the parameter files give them.
struct HelParams {
    int KREISELTYP = 0;       // gyro: 0 rate, 1 second-order rate, 2 heading hold while the gain is positive
    int DREHRICHTUNG = 1;     // main rotor's turning direction: 1 or 0 (the other way round)
    int HR_MITDREHEND = 1;    // 1 tail rotor geared to the main rotor (turns in autorotation)
    int DREHZAHLREGELUNG = 1; // 1 governor holds the rotor speed
    int RC_GAS = 0;           // 1 throttle on a transmitter channel (function 9)
    int COMP_H_PITCH_0 = 1;   // 1 hover tail pitch H_PITCH_0 computed at preparation
    float MASSE = 3.6f;       // kg
    float ROTORDURCHMESSER = 1.35f; // main rotor diameter, m
    float T_MOTOR = 10;             // fuel for this many minutes
    float J_ROLL = 0.06f;           // moments of inertia, kg m^2
    float J_NICK = 0.2f;
    float J_GIER = 0.18f;
    float CWA_Z = 0.03f; // drag area (drag coefficient x area) along body z, x and y, m^2
    float CWA_X = 0.08f;
    float CWA_Y = 0.2f;
    float HAUPT_CT_X = 400; // main gear: bending stiffness about x and z, N m/rad
    float HAUPT_CT_Z = 400;
    float HAUPT_CR = 4000;   // main gear spring, N/m
    float HAUPT_D = 40;      // main gear damping, N s/m
    float SPORN_CT_XZ = 300; // nose or tail gear: bending stiffness, spring and damping as above
    float SPORN_CR = 2000;
    float SPORN_D = 30;
    float A_MAX = 60;              // acceleration that breaks the model, in g
    float U0_X = 0.5f;             // static friction across the skids or wheels
    float U_X = 0.4f;              // sliding friction across
    float U0_Z = 0.6f;             // static friction along
    float U_Z = 0.5f;              // sliding friction along
    float A_SEITE = 0.1f;          // side area of fuselage and fin, per metre of rotor radius, m
    float A_HOEHE = 0.02f;         // horizontal stabiliser area, per metre of rotor radius, m
    float MOTORLEISTUNG = 1.6f;    // engine power, kW
    float MOTORDREHZAHL = 15500;   // engine speed at full power, rpm
    float HAUPTROTORUEBERS = 9.1f; // gear ratio engine : main rotor
    float GETRIEBEWIRKUNGSGR = 85; // gear efficiency, %
    float P_ZYKL = 1;              // power the cyclic takes, relative
    float M_MAST = 3;              // cyclic moment on the disc at full stick, N m
    float SCHWEB_STAB = 0;         // hover stability: dead band of the disc's rate, 1/200 rad/s
    float ROTORDAEMPFUNG = 2;      // disc damping, N m per (rad/s)^ROTOREXP
    float ROTOREXP = 1;            // exponent of the disc damping
    float ROTORHAERTE = 20;        // rotor head stiffness, N m
    float ROTORKOPFSPIEL = 2;      // rotor head play, %
    float RK_AGILITAET = 0.2f;     // cyclic agility: how much small stick movements count
    float D_TRANSLATION = 0.1f;    // sideways drift of a level rotor, part of the thrust
    float AUFBAEUMNEIG = 0.01f;    // nose-up tendency with forward speed, N m per degree m/s
    float ROLLNEIG = 0.005f;       // roll tendency with forward speed, N m per degree m/s
    float MAX_PITCH = 10;          // collective at full stick, degrees
    float MIN_PITCH = -3;          // collective at low stick, degrees
    float AUTO_PITCH = -5;         // collective at low stick in autorotation, degrees
    float ROTORDREHZAHL = 1700;    // main rotor speed, rpm
    float ROTORBLATTIEFE = 0.06f;  // main blade chord, m
    float J_ROTOR = 0.04f;         // main rotor's moment of inertia, kg m^2
    float D_SCHWERP_Y = 0.25f;     // rotor hub above the centre of gravity, m
    float D_SCHWERP_Z = 0;         // rotor shaft ahead of the centre of gravity, m
    float NICK_RUDERSPIEL = 0;     // control play of pitch, roll and tail, %
    float ROLL_RUDERSPIEL = 0;
    float GIER_RUDERSPIEL = 0;
    float ROTORDURCHM_H = 0.24f;    // tail rotor diameter, m
    float ROTORDREHZAHL_H = 7650;   // tail rotor speed, rpm
    float ROTORBLATTIEFE_H = 0.07f; // tail blade chord, m
    float H_PITCH_0 = 5;            // tail pitch in hover with the stick centred, degrees
    float HR_BEIMISCHUNG_P = 0.5f;  // tail pitch mixed in per degree of positive collective
    float HR_BEIMISCHUNG_N = 0.3f;  // the same for negative collective
    float H_MAX_PITCH_L = 25;       // tail pitch limits, degrees
    float H_MAX_PITCH_R = -10;
    float KREISEL = 1;           // gyro gain
    float T_TOT_HRSERVO = 0.01f; // tail servo dead time, s
    float V_HRSERVO = 0.1f;      // tail servo time for full travel, s
    float BODENEFFEKT = 1;       // ground effect, relative
    float VORTEX = 10;           // thrust lost in the vortex ring state, %
    float HELI_RAUCHDICHTE = 0;  // exhaust smoke density, relative
    float EXP_NICK = 0;          // exponential of pitch, roll and tail stick, %
    float EXP_ROLL = 0;
    float EXP_GIER = 0;
    float VORSPUR = 0; // toe-in of the main wheels, degrees

    // Clamps values the model divides by, or that must keep a sign, to a safe range.
    void Sanitize();
    // The helicopter slots of a parameter table, each float slot held within its limits.
    static HelParams FromTable(std::span<const ParamSlot> table);
};

// What the preparation derives from the parameters; constant during a flight.
struct HelConstants {
    float R = 0, RT = 0;                               // main and tail rotor radius, m
    float W = 0;                                       // weight, N
    float tailArm = 0;                                 // tail rotor's lever arm, m
    float tailHeight = 0;                              // tail rotor's height above the origin, m
    float nominalRotorSpeed = 0, nominalTailSpeed = 0; // rad/s
    float tailToEngine = 0;     // tail rotor speed per engine speed with the tail driven by the engine
    float tailTorqueFactor = 0; // tail rotor torque as seen by the engine
    float turnSign = 1;         // +1 or -1 with the main rotor's turning direction
    float powerScale = 0, tailPitchScale = 0, cyclicTorqueFactor = 0;
    float mainInducedFactor = 0, tailInducedFactor = 0, hoverInflow = 1, coneScale = 1;
    float sideAreaFactor = 0, stabiliserFactor = 0, dragFactor[3] = {0, 0, 0};
    float mainBladeFactor = 0, tailBladeFactor = 0;
    float driftKeep = 1, deadBand = 0, headPlay = 0, rollTendency = 0, servoRate = 0;
    float smokeDensity = 0;
    float hoverCollective = 0; // collective that carries the weight in hover, degrees
};

// The helicopter's state during a flight.
struct HelModelState {
    int engineState = 0; // 0 on, 1 autorotation, 2 out of fuel, 3 off by the switch
    float rotorSpeed = 0, engineSpeed = 0, throttle = 0, engineRunning = 1;
    float governorIntegral = 0, clutch = 1, rotorAngle = 0, engineAngle = 0, couplingTorque = 0,
          prevTwist = 0;
    float tailSpeed = 0;
    float mainIntact = 1, tailIntact = 1, inducedVelocity = 0, tailInducedVelocity = 0, cone = 0;
    float tankDeadline = 0; // simulation time the fuel runs out, s
    float gyroI1 = 0, gyroI2 = 0, gyroI3 = 0, servoOut = 0;
    AxisState discPitch, discRoll;
    float tiltPitch = 0, tiltRoll = 0;
    Basis savedRotorAxes{};
    float soundTimer = 0, soundStretch = 1;
    // last values for display and sound
    float theta = 0, tailPitch = 0, lastThrust = 0, engineRatio = 0;
    Backlash pitchPlay, rollPlay, tailPlay;
    DelayLine tailDelay;
};

// Engine sound output: frequencies in Hz and volumes in hundredths of a dB.
class EngineSoundSink {
  public:
    virtual ~EngineSoundSink() = default;
    virtual void Set(int buffer, int frequency, int volume) = 0;
};

// What the force function reads besides its arguments.
struct HelEnvironment {
    const struct TrainingHolds* holds = nullptr;
    int* pendingKey = nullptr;
    Vector3 bodyWind{0, 0, 0};
    float zeitdehnung = 1;
    bool dataDisplay = false;
    bool demoDialogOpen = false; // the sound follows every sub-step while the playback is steered
    EngineSoundSink* sound = nullptr;
    struct SmokeTrail* smoke = nullptr; // puffs the exhaust emits, when on
};

class HelModel {
  public:
    HelParams p;
    HelConstants k;
    HelModelState s;
    SimBody* body = nullptr;
    HelEnvironment env;
    std::string rotorText;

    void Prepare(SimBody& model, const FunctionValues& fv);
    // HelForces: one sub-step; `in.functions` must be set.
    void Forces(AxisState& yaw, AxisState& pitch, AxisState& roll, Vector3& force, const ForceInputs& in);
    void DriveTrainStep(const FunctionValues& fv, float dt);
    float FindHoverPitch();
    float MainRotorForce(float collective, float v, float h, float z, float& Q);
    float TailRotorForce(float pitch, float omega, float axial, float cross, float& Q);
    float EngineTorque(float omegaE, float throttle) const;
    void RotorDiscTilt(float a, float b);
    // Frequencies and volumes of the two engine-sound buffers for the engine speed ratio.
    static void EngineSound(float re, float stretch, int& f1, int& f2, int& v1, int& v2);
    // The engine sound, smoke and rotor text of a sub-step from the state the force step (or the
    // playback of a recording) left.
    void SoundSmokeAndText(const ForceInputs& in, float dt);
    void EngineSoundStep(float dt);
    // The main rotor's inflow as it runs steadily at the pilot's collective in the air `air` (body axes),
    // `height` above the ground.
    void SettleInflow(const FunctionValues& fv, const Vector3& air, float height);

  private:
    // The steps of Prepare.
    void DeriveConstants(const SimBody& model);
    void ResetRotors(SimBody& model);
    void ResetState();
    void SpinUp(const FunctionValues& fv);
    float CollectivePitch(const FunctionValues& fv) const;
    void EngineDrive(float L, float& Q, float& N, bool needTorqueSign, float dt);
    float MixedTailPitch(float pilot, float theta) const;
    void TailSpeedStep(float qr);
    void IntegrateDriveTrain(float Q, float N, float dt);
    void EngineStateStep(const FunctionValues& fv, const TrainingHolds& holds, int contactCode,
                         float simTime);
    float GyroStep(float yawIn, float yawRate, const FunctionValues& fv, float dt);
    float TailServoStep(float command, float dt);
    void ThrottleStep(const FunctionValues& fv, const TrainingHolds& holds, float dt);
    void DiscStep(float pitchCmd, float rollCmd, float Hp, float Hr, float theta, const Vector3& a, float qr,
                  float h, float dt);
    void DamageStep(AxisState& yaw, AxisState& pitch, float qr);
    float HeadStiffness(float tilt) const;
    void EmitSmoke(const ForceInputs& in, float dt);
    void FormatRotorText();
};

float PitchCurve(float x, float low, float high);
float SoftSaturate(float x, float k);
float FlowAngle(float a, float b);
float FuselageLift(float a);
float FuselageDrag(float a);
