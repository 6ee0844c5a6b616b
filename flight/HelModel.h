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

// Helicopter physics parameters (slot values of the parameter table, by key).
struct HelParams {
    int KREISELTYP = 0, DREHRICHTUNG = 1, HR_MITDREHEND = 1, DREHZAHLREGELUNG = 1, RC_GAS = 0;
    int COMP_H_PITCH_0 = 1;
    float MASSE = 3.6f, ROTORDURCHMESSER = 1.35f, T_MOTOR = 10, J_ROLL = 0.06f, J_NICK = 0.2f, J_GIER = 0.18f;
    float CWA_Z = 0.03f, CWA_X = 0.08f, CWA_Y = 0.2f;
    float HAUPT_CT_X = 400, HAUPT_CT_Z = 400, HAUPT_CR = 4000, HAUPT_D = 40;
    float SPORN_CT_XZ = 300, SPORN_CR = 2000, SPORN_D = 30;
    float A_MAX = 60, U0_X = 0.5f, U_X = 0.4f, U0_Z = 0.6f, U_Z = 0.5f;
    float A_SEITE = 0.1f, A_HOEHE = 0.02f, MOTORLEISTUNG = 1.6f, MOTORDREHZAHL = 15500;
    float HAUPTROTORUEBERS = 9.1f, GETRIEBEWIRKUNGSGR = 85, P_ZYKL = 1, M_MAST = 3;
    float SCHWEB_STAB = 0, ROTORDAEMPFUNG = 2, ROTOREXP = 1, ROTORHAERTE = 20, ROTORKOPFSPIEL = 2;
    float RK_AGILITAET = 0.2f, D_TRANSLATION = 0.1f, AUFBAEUMNEIG = 0.01f, ROLLNEIG = 0.005f;
    float MAX_PITCH = 10, MIN_PITCH = -3, AUTO_PITCH = -5, ROTORDREHZAHL = 1700, ROTORBLATTIEFE = 0.06f;
    float J_ROTOR = 0.04f, D_SCHWERP_Y = 0.25f, D_SCHWERP_Z = 0;
    float NICK_RUDERSPIEL = 0, ROLL_RUDERSPIEL = 0, GIER_RUDERSPIEL = 0;
    float ROTORDURCHM_H = 0.24f, ROTORDREHZAHL_H = 7650, ROTORBLATTIEFE_H = 0.07f;
    float H_PITCH_0 = 5, HR_BEIMISCHUNG_P = 0.5f, HR_BEIMISCHUNG_N = 0.3f;
    float H_MAX_PITCH_L = 25, H_MAX_PITCH_R = -10, KREISEL = 1, T_TOT_HRSERVO = 0.01f, V_HRSERVO = 0.1f;
    float BODENEFFEKT = 1, VORTEX = 10, HELI_RAUCHDICHTE = 0;
    float EXP_NICK = 0, EXP_ROLL = 0, EXP_GIER = 0, VORSPUR = 0;

    // Clamps values the model divides by, or that must keep a sign, to a safe range.
    void Sanitize();
    // The helicopter slots of a parameter table, each float slot held within its limits.
    static HelParams FromTable(std::span<const ParamSlot> table);
};

struct HelModelState {
    int engineState = 0;
    float rotorSpeed = 0, nominalRotorSpeed = 0, engineSpeed = 0, throttle = 0, engineRunning = 1;
    float governorIntegral = 0, clutch = 1, rotorAngle = 0, engineAngle = 0, couplingTorque = 0,
          prevTwist = 0;
    float tailSpeed = 0, nominalTailSpeed = 0, tailToEngine = 0, tailTorqueFactor = 0;
    float mainIntact = 1, tailIntact = 1, inducedVelocity = 0, tailInducedVelocity = 0, cone = 0;
    float tankDeadline = 0, turnSign = 1;
    float gyroI1 = 0, gyroI2 = 0, gyroI3 = 0, servoOut = 0;
    AxisState discPitch, discRoll;
    float tiltPitch = 0, tiltRoll = 0;
    Basis savedRotorAxes{};
    float soundTimer = 0, soundStretch = 1;
    float hoverCollective = 0;
    // derived constants
    float R = 0, RT = 0, W = 0, tailArm = 0, tailHeight = 0, powerScale = 0, tailPitchScale = 0;
    float cyclicTorqueFactor = 0, mainInducedFactor = 0, tailInducedFactor = 0, hoverInflow = 1,
          coneScale = 1;
    float sideAreaFactor = 0, stabiliserFactor = 0, dragFactor[3] = {0, 0, 0}, mainBladeFactor = 0;
    float tailBladeFactor = 0, driftKeep = 1, deadBand = 0, headPlay = 0, rollTendency = 0, servoRate = 0;
    float smokeDensity = 0;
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
    EngineSoundSink* sound = nullptr;
    struct SmokeTrail* smoke = nullptr; // puffs the exhaust emits, when on
};

class HelModel {
  public:
    HelParams p;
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

  private:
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
    void SoundSmokeAndText(const ForceInputs& in, float dt);
    void EngineSoundStep(float dt);
    void EmitSmoke(const ForceInputs& in, float dt);
    void FormatRotorText();
};

float PitchCurve(float x, float low, float high);
float SoftSaturate(float x, float k);
float FlowAngle(float a, float b);
float FuselageLift(float a);
float FuselageDrag(float a);
