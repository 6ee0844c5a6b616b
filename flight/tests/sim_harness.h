#pragma once
// Headless harness: a scripted frame clock, scripted control functions, the flat world and a
// helicopter built in code (or from the shipped parameter file).
#include <cmath>
#include <fstream>
#include <functional>
#include <string>

#include "flight/Sim.h"
#include "platform/base/Clock.h"

class HarnessServices : public SimServices {
  public:
    platform::FakeClock clock;
    float frameTime = 0.02f;    // what every visual frame takes
    std::function<void(FunctionValues&)> pilot;
    int waits = 0;

    HarnessServices() { platform::SetCurrentClock(&clock); }
    ~HarnessServices() override { platform::SetCurrentClock(nullptr); }
    float GetFrameStep(int restart) override
    {
        if (restart)
            return 0.0001f;
        clock.Advance(frameTime);
        float dt = frameTime;
        return dt > 0.15f ? 0.15f : (dt < 0.001f ? 0.001f : dt);
    }
    void WaitSeconds(float s) override
    {
        clock.Advance(s);
        ++waits;
    }
    void ReadFunctions(FunctionValues& fv) override
    {
        if (pilot)
            pilot(fv);
    }
};

// A 600-class helicopter on skids: four skid points hanging from their struts, a fuselage,
// rim points of the main rotor disc and the tail rotor at the end of the boom.
inline SimBody MakeTrainerBody(float rotorRadius = 0.675f)
{
    SimBody b;
    auto add = [&](float x, float y, float z, int special, int reference) {
        SimBodyPoint p;
        p.model = Vector3{x, y, z};
        p.special = special | 31;
        p.reference = reference;
        b.points.push_back(p);
        return static_cast<int>(b.points.size()) - 1;
    };
    int strut[4];
    const float sx[4] = {0.13f, -0.13f, 0.13f, -0.13f}, sz[4] = {0.18f, 0.18f, -0.16f, -0.16f};
    for (int i = 0; i < 4; ++i)
        strut[i] = add(sx[i] * 0.8f, -0.12f, sz[i] * 0.9f, 0, 3000);
    for (int i = 0; i < 4; ++i)
        add(sx[i], -0.30f, sz[i], 32, strut[i]);
    add(0, -0.05f, 0.45f, 0, 3001);    // nose
    add(0, 0.12f, 0.05f, 0, 3001);     // canopy top
    add(0, 0.06f, -1.05f, 0, 3001);    // boom end
    add(0.06f, 0.0f, 0.0f, 0, 3001);   // left side
    add(-0.06f, 0.0f, 0.0f, 0, 3001);  // right side
    for (int i = 0; i < 4; ++i) {
        float a = i * 1.5707963f;
        add(rotorRadius * std::cos(a), 0.30f, rotorRadius * std::sin(a), 0, 0);
    }
    b.rotors[0].inUse = 1;
    b.rotors[0].centre = Vector3{0, 0.30f, 0};
    b.rotors[1].inUse = 1;
    b.rotors[1].centre = Vector3{0.05f, 0.08f, -1.05f};
    b.lowestY = -0.30f;
    b.smokePoint = Vector3{0, -0.1f, -0.2f};
    b.ComputeRadii();
    return b;
}

// Reads the slot values of a helicopter parameter file (slots 1 to 76 in order).
inline bool ReadHelParFile(const std::string& path, HelParams& p)
{
    std::ifstream in(path);
    float v[77] = {};
    for (int i = 1; i <= 76; ++i)
        if (!(in >> v[i]))
            return false;
    p.KREISELTYP = (int)v[5]; p.DREHRICHTUNG = (int)v[6]; p.HR_MITDREHEND = (int)v[7];
    p.DREHZAHLREGELUNG = (int)v[8]; p.RC_GAS = (int)v[9];
    p.MASSE = v[11]; p.ROTORDURCHMESSER = v[12]; p.T_MOTOR = v[13]; p.J_ROLL = v[14]; p.J_NICK = v[15];
    p.J_GIER = v[16]; p.CWA_Z = v[17]; p.CWA_X = v[18]; p.CWA_Y = v[19];
    p.HAUPT_CT_X = v[22]; p.HAUPT_CT_Z = v[23]; p.HAUPT_CR = v[24]; p.HAUPT_D = v[25];
    p.SPORN_CT_XZ = v[26]; p.SPORN_CR = v[27]; p.SPORN_D = v[28]; p.A_MAX = v[29];
    p.U0_X = v[30]; p.U_X = v[31]; p.U0_Z = v[32]; p.U_Z = v[33]; p.A_SEITE = v[34]; p.A_HOEHE = v[35];
    p.MOTORLEISTUNG = v[36]; p.MOTORDREHZAHL = v[37]; p.HAUPTROTORUEBERS = v[38]; p.GETRIEBEWIRKUNGSGR = v[39];
    p.P_ZYKL = v[40]; p.M_MAST = v[41]; p.SCHWEB_STAB = v[42]; p.ROTORDAEMPFUNG = v[43]; p.ROTOREXP = v[44];
    p.ROTORHAERTE = v[45]; p.ROTORKOPFSPIEL = v[46]; p.RK_AGILITAET = v[47]; p.D_TRANSLATION = v[48];
    p.AUFBAEUMNEIG = v[49]; p.ROLLNEIG = v[50]; p.MAX_PITCH = v[51]; p.MIN_PITCH = v[52]; p.AUTO_PITCH = v[53];
    p.ROTORDREHZAHL = v[54]; p.ROTORBLATTIEFE = v[55]; p.J_ROTOR = v[56]; p.D_SCHWERP_Y = v[57];
    p.D_SCHWERP_Z = v[58]; p.NICK_RUDERSPIEL = v[59]; p.ROLL_RUDERSPIEL = v[60]; p.GIER_RUDERSPIEL = v[61];
    p.ROTORDURCHM_H = v[62]; p.ROTORDREHZAHL_H = v[63]; p.ROTORBLATTIEFE_H = v[64]; p.COMP_H_PITCH_0 = (int)v[65];
    p.H_PITCH_0 = v[66]; p.HR_BEIMISCHUNG_P = v[67]; p.HR_BEIMISCHUNG_N = v[68]; p.H_MAX_PITCH_L = v[69];
    p.H_MAX_PITCH_R = v[70]; p.KREISEL = v[71]; p.T_TOT_HRSERVO = v[72]; p.V_HRSERVO = v[73];
    p.BODENEFFEKT = v[74]; p.VORTEX = v[75]; p.HELI_RAUCHDICHTE = v[76];
    return true;
}

struct Harness {
    HarnessServices services;
    Sim sim;

    explicit Harness(float frameTime = 0.02f)
    {
        services.frameTime = frameTime;
        sim.services = &services;
        sim.model = MakeTrainerBody();
        sim.startPlaces.push_back(StartPlace{0, Vector3{0, 0, 10}, 0});
        sim.sp.KAMERA_X = 0;
        sim.sp.KAMERA_Z = -10;
        SetTerrainParameters(0, 0, 0, 0);
        BuildTerrainPlanes();
        GroundFaceList = nullptr;
        Training.Clear();
    }
    int restarts() const { return sim.restarts; }
    void Start()
    {
        sim.PrepareModel();
        sim.ResetSimulation();
        sim.simRunning = 1;
    }
    // Runs the step until the simulated time has advanced by `seconds`.
    void Run(float seconds, const std::function<void()>& each = {})
    {
        float end = sim.fs.simTime + seconds;
        int restarts = sim.restarts;
        // A crash restarts the flight: stop there so a failing test ends.
        for (long guard = 0; sim.fs.simTime < end && guard < 2000000 && sim.restarts == restarts; ++guard) {
            sim.SimulationStep();
            if (each)
                each();
        }
    }
};
