// The simulation's parameters, the core services it calls and the one simulation the program flies.
#include "flight/Sim.h"

#include <cmath>

#include "flight/FrameTiming.h"
#include "transmitter/Funktion.h"

using namespace simv;

// Works out how many sub-steps a frame takes, reads and bounds the simulation parameters from the
// keyed table, connects the program's frame clock, crash wait and control functions to the step's
// services, and holds the one Sim that the global step, reset and preparation calls go through.
// The sub-step count rises from 6 toward 22 as frames get longer; a 0.04 s frame gives 6 + 16·e^-1
// ≈ 11.89.
float SubStepCount(float frameTime) {
    return 6.0f + 16.0f * std::exp(-0.04f / frameTime);
}

float FastMotionSubSteps(float n, float zeitdehnung) {
    // A NaN or out-of-range stretch fails this test and keeps n. For n 11.89 at a stretch of 0.5:
    // ceil(12 / 0.5) = 24.
    if (!(zeitdehnung > 0 && zeitdehnung < 1)) return n;
    return std::ceil(std::ceil(n) / zeitdehnung);
}

void SimParams::Sanitize() {
    if (!(ZEITDEHNUNG > 0.01f)) ZEITDEHNUNG = 0.01f;
    if (!(MAX_FPS >= 1)) MAX_FPS = 1;
    // A NaN or a lens angle of 1 degree or less falls back to 40; 179 or more is held at 179.
    if (!(OBJEKTIV > 1 && OBJEKTIV < 179)) OBJEKTIV = OBJEKTIV >= 179 ? 179 : 40;
    if (!(V_WIND >= 0)) V_WIND = 0;
    if (!(V_WIND_TOL >= 0)) V_WIND_TOL = 0;
    if (!(T_NEUSTART >= 0)) T_NEUSTART = 0;
}

void SimParams::ReadTable(std::span<const ParamSlot> t) {
    auto f = [&](int slot) { return LimitedSlotNumber(t[slot]); };
#define SLOT(name) name = f(SimSlot::name)
    SLOT(STARTHOEHE);
    SLOT(V_START);
    SLOT(V_WIND);
    SLOT(V_WIND_TOL);
    SLOT(WINDRICHTG_TOL);
    SLOT(WINDRICHTUNG);
    SLOT(AUFWIND);
    SLOT(THERM_AUFWIND);
    SLOT(MOTORAUSFALLW);
    SLOT(HR_AUSFALLW);
    SLOT(ZEITDEHNUNG);
    SLOT(K_TRAEGHEIT);
    SLOT(ZOOMFAKTOR);
    SLOT(OBJEKTIV);
    SLOT(FARBAUSBLENDUNG);
    SLOT(KAMERAHOEHE);
    SLOT(KAMERA_X);
    SLOT(KAMERA_Z);
    SLOT(W_PROMENADE);
    SLOT(T_NEUSTART);
    SLOT(GRASHOEHE);
    SLOT(GELAENDEERHEBUNGEN);
    SLOT(GELAENDEPARAMETER1);
    SLOT(GELAENDEPARAMETER2);
    SLOT(MAX_FPS);
#undef SLOT
    THERM_SICHTBAR = WholeOrZero(f(SimSlot::THERM_SICHTBAR));
    SIM_SMOKE = WholeOrZero(f(SimSlot::SIM_SMOKE));
    // Runs last, so table values that are used as divisors or limits are already in range.
    Sanitize();
}

float CoreSimServices::GetFrameStep(int restart) {
    return ::GetFrameStep(restart);
}
void CoreSimServices::WaitSeconds(float seconds) {
    ::WaitSeconds(seconds);
}
void CoreSimServices::ReadFunctions(FunctionValues& fv) {
    // Every one of the 12 slots is read, including slots with no channel assigned; `assigned` lets
    // callers tell the two apart.
    for (int i = 0; i < 12; ++i) {
        fv.assigned[i] = FunktionTable[i].channel != NO_CHANNEL;
        float v = GetFunctionValue(FunktionTable[i]);
        fv.value[i] = std::isfinite(v) ? v : 0.0f; // a broken channel reads as centred
    }
}

Sim Simulation;
float SimulationStep() {
    return Simulation.SimulationStep();
}
void ResetSimulation() {
    Simulation.ResetSimulation();
}
void PrepareHelModel() {
    Simulation.PrepareModel();
}
