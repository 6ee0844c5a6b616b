#pragma once
// A flight as the program flies it, headless: the parameter tables read from the shipped descriptors (with
// the pilot's own time stretch, frame limit and wind when given), the flat 3D world, a scripted frame clock
// and a pilot who holds the sticks centred with the helicopter's collective down and the aeroplane's
// throttle closed, so that a model started on the ground stays there. The step runs for some simulated
// seconds; every state it reaches must be a number, and the flight must not crash by itself at every
// start. Either failing traps.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "flight/ParamTable.h"
#include "flight/Sim.h"
#include "flight/Terrain.h"
#include "flight/Training.h"
#include "platform/base/Clock.h"
#include "platform/base/Numbers.h"

namespace fuzzsupport {

inline std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string ShippedText(const char* relative) {
    return FileText(std::string(TALVER_SHIPPED_DATA) + "/" + relative);
}

// The tables as a fresh start has them: SIMPARA.INI, and the model type's descriptor and shipped
// parameter file. Read once; every run starts from a copy.
struct ShippedTables {
    ParamSlot sim[SIM_PARAM_SLOTS];
    ParamSlot physik[2][PHYSIK_PARAM_SLOTS];
    ShippedTables() {
        ReadParameterIniText(ShippedText("SIMPARA.INI"), sim);
        const char* descriptors[2] = {"HELI/HELI.INI", "FLUGZEUG/FLUGZEUG.INI"};
        const char* pars[2] = {"HELI/TRAINER.PAR", "FLUGZEUG/TRAINER.PAR"};
        for (int type = 0; type < 2; ++type) {
            ReadParameterIniText(ShippedText(descriptors[type]), physik[type]);
            ReadParFile(ShippedText(pars[type]), physik[type]);
        }
    }
    // Puts both tables in place for a model of `type` (0 helicopter, 1 aeroplane).
    void Install(int type) const {
        std::copy(std::begin(sim), std::end(sim), SimParamTable);
        std::copy(std::begin(physik[type]), std::end(physik[type]), PhysikParamTable);
    }
};

inline const ShippedTables& Tables() {
    static const ShippedTables tables;
    return tables;
}

// The settings of the simulation a pilot sets for himself that the standing rule is flown with: the time
// stretch, the frame limit and the wind. The wind's speeds first: above the shipped light air a wind may
// blow any model over.
inline constexpr int kWindSpeedSlots[] = {SimSlot::V_WIND, SimSlot::V_WIND_TOL, SimSlot::AUFWIND,
                                          SimSlot::THERM_AUFWIND};
inline constexpr int kPilotSlots[] = {SimSlot::V_WIND,        SimSlot::V_WIND_TOL,   SimSlot::AUFWIND,
                                      SimSlot::THERM_AUFWIND, SimSlot::WINDRICHTUNG, SimSlot::WINDRICHTG_TOL,
                                      SimSlot::ZEITDEHNUNG,   SimSlot::MAX_FPS};

// "KEY=value" lines as the settings file's Simulationsparameter section holds them, into the simulation
// table for the pilot's settings above (other lines are skipped). Each reaches the flight as any setting
// does: within its slot's limits.
inline void ReadPilotSettings(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        const std::string value(line.substr(equals + 1));
        for (int slot : kPilotSlots) {
            float v = 0;
            if (key == SimParamKey(slot) && platform::ScanC(value.c_str(), "%f", &v) == 1 && std::isfinite(v))
                SimParamTable[slot].value = v;
        }
    }
}

// Whether the wind in force blows no harder than the shipped settings' light air.
inline bool LightAir() {
    return std::all_of(std::begin(kWindSpeedSlots), std::end(kWindSpeedSlots), [](int slot) {
        return LimitedSlotNumber(SimParamTable[slot]) <= LimitedSlotNumber(Tables().sim[slot]);
    });
}

// `seconds` of the flight's own time, or as many as last that long on the clock at the time stretch in
// force: fast motion flies more of them.
inline float OnTheClockToo(float seconds) {
    return seconds * std::fmax(1.0f, 1.0f / LimitedSlotNumber(SimParamTable[SimSlot::ZEITDEHNUNG]));
}

// A frame as the frame limit in force lets it last: no shorter than 1 / MAX_FPS.
inline float LimitedFrame(float frame) {
    return std::fmax(frame, 1.0f / std::fmax(LimitedSlotNumber(SimParamTable[SimSlot::MAX_FPS]), 1.0f));
}

// The frame clock of a steady frame time (50 frames a second unless given), the waits passing at once, the
// pilot's hands off.
struct FlightServices : SimServices {
    platform::FakeClock clock;
    float frame = 0.02f;
    FlightServices() { platform::SetCurrentClock(&clock); }
    ~FlightServices() override { platform::SetCurrentClock(nullptr); }
    float GetFrameStep(int restart) override {
        if (restart) return 0.0001f;
        clock.Advance(frame);
        return frame;
    }
    void WaitSeconds(float s) override { clock.Advance(s); }
    void ReadFunctions(FunctionValues& fv) override {
        for (int i = 0; i < 12; ++i)
            fv.assigned[i] = true, fv.value[i] = 0;
        fv.value[3] = -1; // the helicopter's collective
        // The throttle: the helicopter's governor holds its rotor's speed; the aeroplane's engine idles.
        fv.value[9] = InfoOf(PhysikParamTable).modelType == 1 ? 1 : -1;
    }
};

inline bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline bool StateIsNumber(const Sim& s) {
    const Basis& a = s.model.attitude;
    return Finite(s.model.position) && Finite(s.fs.worldVelocity) && Finite(a.axis[0]) && Finite(a.axis[1]) &&
           Finite(a.axis[2]) && std::isfinite(s.fs.pitch.rate) && std::isfinite(s.fs.yaw.rate) &&
           std::isfinite(s.fs.roll.rate);
}

// The flat 3D world without ground faces, and no training.
inline void FlatWorld() {
    SetTerrainParameters(0, 0, 0, 0);
    BuildTerrainPlanes();
    GroundFaceList = nullptr;
    Training.Clear();
}

// Starts the flight of `body` (reset from the tables in force) and flies it for `seconds` of simulated
// time at frames of `frame` seconds, or longer as the frame limit in force has them. With the sticks held
// still every crash is the flight's own. `model`:
// the model and its values are under test, and none within its limits may crash by itself at every start:
// the flight must last `seconds` within a few starts. Otherwise (a scenery's start place under test) the
// flight may crash and start again; one that does so at every start must be stopped by the step (with its
// message), never restarted for ever.
inline void Fly(const SimBody& body, const std::vector<StartPlace>& starts, float seconds, bool model = true,
                float frame = 0.02f) {
    constexpr int kStartsThatCrash = 3;
    FlightServices services;
    services.frame = LimitedFrame(frame);
    auto sim = std::make_unique<Sim>();
    sim->services = &services;
    sim->useTables = true;
    sim->model = body;
    sim->startPlaces = starts;
    sim->PrepareModel();
    sim->ResetSimulation();
    sim->simRunning = 1;
    if (!StateIsNumber(*sim)) __builtin_trap();
    float flown = 0;
    for (long step = 0; flown < seconds; ++step) {
        if (step > 400000) __builtin_trap(); // the flight's time does not pass
        const float before = sim->fs.simTime;
        const int restarts = sim->restarts;
        const float result = sim->SimulationStep();
        if (!StateIsNumber(*sim)) __builtin_trap();
        if (result < -2.0f) {
            if (model || !sim->stoppedRestarting) __builtin_trap(); // nothing else stops this flight
            return;
        }
        if (sim->restarts == restarts) {
            flown += sim->fs.simTime - before;
            continue;
        }
        if (!model) continue;
        flown = 0;
        if (sim->restarts >= kStartsThatCrash) __builtin_trap(); // it crashes by itself at every start
    }
}

} // namespace fuzzsupport
