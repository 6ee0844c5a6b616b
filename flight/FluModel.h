#pragma once
// The aeroplane flight model: the wing integrated strip by strip over both half-spans with its
// profile polar and per-strip stall hysteresis, ailerons, flaps, dihedral, sweep, taper, washout and
// induced drag; the tail surfaces in the propeller wash; fuselage drag, side force and yaw damping;
// up to four engines with thrust, torque, down and side thrust; engine sound and smoke.
#include <span>

#include "flight/Attitude.h"
#include "flight/HelModel.h"
#include "flight/ParamTable.h"
#include "flight/SimBody.h"
#include "transmitter/Shaping.h"

// Aeroplane physics parameters (slot values of the parameter table, by key; lengths in metres,
// angles in degrees). The defaults are those of the shipped descriptor.
struct FluParams {
    int MOTOR_STARTBAR = 0;
    float MASSE = 2.6f, SPANNWEITE = 1.6f, T_MOTOR = 12, J_ROLL = 0.12f, J_NICK = 0.2f, J_GIER = 0.3f;
    float CWA_Z = 0.02f, CWA_X = 0.06f, CWA_Y = 0.08f, CWA_FW = 0.004f, R_FW = -0.1f;
    float HAUPT_CT_X = 300, HAUPT_CT_Z = 300, HAUPT_CR = 3000, HAUPT_D = 2;
    float SPORN_CT_XZ = 200, SPORN_CR = 1500, SPORN_D = 1;
    float A_MAX = 40, U0_X = 0.8f, U_X = 0.6f, U0_Z = 0.05f, U_Z = 0.03f;
    float CA_RUMPFSEITE = 0.5f, F_TIEFE_I = 0.27f, F_TIEFE_A = 0.24f, V_STELLUNG = 3, EW = 1.5f,
          SCHRAENKUNG = 0, PFEILUNG = 0;
    float SCHWERP_X = 0.08f, SCHWERP_Y = 0.05f, SCHWERP_RECHTS = 0;
    float ALPHA_ABRISS = 16, ALPHA_MAX = 11, ALPHA_MIN = -9, ALPHA_ABRISS_INV = -15, ABRISS_HYST = 3;
    float CA_ABRISS = 0.75f, CA_MAX = 1.3f, CA_0 = 0.35f, CA_MIN = -0.6f, CA_ABRISS_INV = -0.3f;
    float CW_ABRISS = 0.12f, CW_ALPHA_MAX = 0.05f, CW_0 = 0.012f, CW_ALPHA_MIN = 0.04f, CW_ABRISS_INV = 0.1f;
    float CM_0 = -0.08f, CM_D = 0, CM_ABRISS = -0.2f;
    float SCHUB_MASSE = 0.8f, SCHUBABNAHME_V = 0.02f, M_PROP = 0.3f, MOTORSEITENZUG = 2, MOTORSTURZ = 2,
          V_LEITW = 15;
    float W_ROLL = 15, QUERRUDERTIEFE = 0.05f, QUER_A = 95, QUER_I = 55, QUERRUDERDIFF = 30;
    float KLAPPEN_A = 50, KLAPPEN_I = 10, W_KLAPPEN = 30, CA_KLAPPE = 0.8f, CW_KLAPPE = 0.02f,
          CM_KLAPPE = -0.02f;
    float W_NICK = 15, HOEHENRUDERANT = 50, W_GIER = 20, LENKWINKEL = 20, SEITENRUDERANT = 50;
    float L_HEBEL = 0.9f, H_SEITENFL = 0.1f, A_SEITENFL = 0.03f, A_HOEHENFL = 0.08f, C_ABWIND = 2, EW_HLW = 0;
    float D_NICK = 1, D_ROLL = 1, D_GIER = 1;
    float HOEHE_RUDERSPIEL = 0.5f, QUER_RUDERSPIEL = 0.5f, SEITE_RUDERSPIEL = 0.5f, ACRO_RAUCHDICHTE = 0;
    float VORSPUR = 0, EXP_NICK = 0, EXP_ROLL = 0, EXP_GIER = 0, J_RPM_INC = 0, J_RPM_DEC = 0;

    // Keeps divisors and the stall-curve ratios inside the range the descriptor's limits give.
    void Sanitize();
    // The aeroplane slots of a parameter table, each float slot held within its limits.
    static FluParams FromTable(std::span<const ParamSlot> table);
};

// Per engine (rotor record) state beside the model's rotor record.
struct FluEngine {
    bool engine = false;
    float speed = 0; // propeller speed in the model's own units: idle 36, full 276
    float thrust = 0;
};

struct FluModelState {
    float aileronDiff = 1, dragY = 0, dragZ = 0, gearDrag = 0, finFactor = 0, tailFactor = 0;
    float staticThrust = 0.01f, thrustPerSpeed = 0;
    int engineCount = 0;
    float sinStu = 0, cosStu = 1, sinSeit = 0, engineLever = 0, tankDeadline = 0;
    float pitchSoft = 0.05f, rollSoft = 0.05f, yawSoft = 0.05f;
    float fuselageSide = 0, fuselageDamping = 0;
    float elevatorGain = 0, rudderGain = 0;
    float flapLift = 0, flapDrag = 0, flapMoment = 0, stallMoment = 0, flapFade = 1;
    float sweep = 0, tanSweep = 0, dihedral = 0, tanDihedral = 0;
    float inducedFactor = 0, halfSpan = 0.8f, stripWidth = 0.08f;
    float aileronIn = 0, aileronOut = 0, flapIn = 0, flapOut = 0;
    Vector3 span{0.8f, 0, 0};
    float taper = 0, washout = 0, sideFlow = 0, downwashFactor = 0;
    float dampLever0 = 0, dampLeverStep = 0;
    float speedUpRate = 0.09f, slowDownRate = 0.09f;
    float kMax = 0, kMin = 0;
    // Drag arcs: positive side (a1, b1), positive stall (a2, b2), negative side (a3, b3), negative stall.
    float a1 = 1, b1 = 0, a2 = 1, b2 = 0, a3 = 1, b3 = 0, a4 = 1, b4 = 0;
    bool ellipsePos = true, ellipseNeg = true;
    signed char stall[20] = {};
    float meanLift = 0, downwash = 0, tailAirspeed = 0, flapAngle = 0;
    float soundTimer = 1, soundStretch = 1;
    float smokeDensity = 0;
    FluEngine engines[4];
    // last sub-step's controls, for the recorder and the moving parts
    float throttle = 0, aileron = 0, elevator = 0, rudder = 0, flaps = 0, relThrust = 0, airZ = 0;
    Backlash aileronPlay, elevatorPlay, rudderPlay;
};

class EngineSoundOutput;

// What the force function reads besides its arguments.
struct FluEnvironment {
    const struct TrainingHolds* holds = nullptr;
    Vector3 bodyWind1{0, 0, 0}, bodyWind2{0, 0, 0};
    float zeitdehnung = 1;
    float gearPosition = 0;
    bool soundOn = false;
    bool demoDialogOpen = false;
    EngineSoundOutput* sound = nullptr;
    struct SmokeTrail* smoke = nullptr;
};

class FluModel {
  public:
    FluParams p;
    FluModelState s;
    SimBody* body = nullptr;
    FluEnvironment env;

    // PrepareFluModel.
    void Prepare(SimBody& model);
    // FluForces: one sub-step; clears the step's flag that `in` points to.
    void Forces(AxisState& yaw, AxisState& pitch, AxisState& roll, Vector3& force, const ForceInputs& in);
    // FluWingForces: sets the three moments and the force.
    void WingForces(float aileronAngle, float washSpeed, const Vector3& bodyVelocity, const Vector3& air,
                    AxisState& yaw, AxisState& pitch, AxisState& roll, Vector3& force);
    // The engine sound and the smoke of a sub-step from the state the force step (or the playback of
    // a recording) left: throttle, relative thrust, airspeed and engine speeds.
    void SoundAndSmoke(const ForceInputs& in);
    void EngineSoundStep(float dt);

    float ProfileLift(float alpha) const;
    float ProfileDrag(float alpha) const;
    float ProfileMoment(float alpha) const;
    float WingLift(float alpha, float delta) const;
    float WingDrag(float alpha, float delta) const;
    float WingMoment(float alpha, float delta) const;

    // The frequencies and volumes of an engine's two loops for speed s (second = idle loop).
    static void EngineSound(float s, float stretch, int& fFull, int& vFull, int& fIdle, int& vIdle);

  private:
    // The steps of Forces.
    struct FluControls {
        float throttle = 0, aileron = 0, elevator = 0, rudder = 0, flaps = 0;
        Vector3 air{0, 0, 0}; // the air relative to the model, body axes
    };
    FluControls ReadControls(const FunctionValues& fv, const Vector3& bodyVelocity);
    float RunEngines(float throttle, float airZ, float dt, float simTime);
    void HorizontalTailForces(const Vector3& air, float tailAirspeed, float elevator, AxisState& pitch,
                              Vector3& force);
    void FinForces(const Vector3& air, float tailAirspeed, float rudder, AxisState& yaw, AxisState& pitch,
                   AxisState& roll, Vector3& force);
    void FuselageForces(const Vector3& air, float tailAirspeed, AxisState& yaw, AxisState& pitch,
                        Vector3& force);
    void PropulsionForces(float thrust, float relThrust, AxisState& yaw, AxisState& pitch, AxisState& roll,
                          Vector3& force);
    void HoldAtObstacle(const Vector3& air, AxisState& yaw, AxisState& roll, Vector3& force);
    void RestartEngines(float throttle, const Vector3& bodyVelocity, int contactCode, float simTime);
};

// FitDragArc: the arc y0 + b (1 - sqrt(1 - ((x - x0)/a)^2)) through (x1, y1) with about the slope.
bool FitDragArc(float x0, float y0, float x1, float y1, float slope, float& a, float& b);
// The wind at a span station from the two sampling points, negated.
float SpanWind(float a, float b, float y);
