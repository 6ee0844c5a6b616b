// A model file with its parameter file, as the program flies them with the pilot's own settings: the input is
// the .MOD's text, then a form feed, then the .PAR's text (without the form feed the shipped parameter file
// of the model's type stays), then optionally a form feed and the pilot's time stretch, frame limit and wind
// as "KEY=value" lines of the settings file (without them the shipped SIMPARA.INI's stay). The parameters are
// read over the shipped descriptor of the model's type (FLUGZEUG on a line of its own makes it an aeroplane),
// the model is read by the simulator's reader with the flight's parameter source (null device), set on the
// ground of the flat world and flown for three seconds, of its own time and of the clock's (fast motion flies
// more of its own), with the sticks centred, the collective down and the throttle closed. The model must be
// built as the flight flies it, every state must be a number, and a model standing on its gear whose
// parameters are one of the shipped parameter files of its type changed in a slot or two must not crash by
// itself at every start, at 100, 50 and 10 frames a second or as few as the frame limit allows (the sub-step
// grows with the frame time), at any time stretch and in any wind up to the shipped light air; any other must
// at least be stopped by the step, not restarted for ever.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "FlightUse.h"
#include "FuzzSupport.h"
#include "NullEngine.h"
#include "engine/ModelFiles.h"
#include "flight/SimModelLink.h"

namespace {

bool SaysAeroplane(std::string_view mod) {
    for (std::size_t at = 0; at < mod.size();) {
        std::size_t end = mod.find('\n', at);
        if (end == std::string_view::npos) end = mod.size();
        std::string_view line = mod.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line == "FLUGZEUG") return true;
        at = end + 1;
    }
    return false;
}

// A float slot's value as the flight takes it: within its limits.
float Limited(const ParamSlot& s) {
    return s.min <= s.max && s.value == s.value ? std::fmin(std::fmax(s.value, s.min), s.max) : s.value;
}

// Every shipped parameter file of a model type (the trainers, the aerobatic aeroplane), read as an input's
// is: over the type's descriptor and shipped trainer.
using PhysikTable = std::vector<ParamSlot>;
std::vector<PhysikTable> ReadShippedParameters(int type) {
    namespace fs = std::filesystem;
    std::vector<fs::path> pars;
    for (const auto& e :
         fs::directory_iterator(fs::path(TALVER_SHIPPED_DATA) / (type == 1 ? "FLUGZEUG" : "HELI")))
        if (e.path().extension() == ".PAR") pars.push_back(e.path());
    std::sort(pars.begin(), pars.end());
    std::vector<PhysikTable> tables;
    for (const fs::path& par : pars) {
        const ParamSlot* descriptor = fuzzsupport::Tables().physik[type];
        PhysikTable table(descriptor, descriptor + PHYSIK_PARAM_SLOTS);
        ReadParFile(fuzzsupport::FileText(par.string()), table);
        tables.push_back(std::move(table));
    }
    return tables;
}

const std::vector<PhysikTable>& ShippedParameters(int type) {
    static const std::vector<PhysikTable> tables[2] = {ReadShippedParameters(0), ReadShippedParameters(1)};
    return tables[type];
}

// The lowest points of the model, each wheel by its tyre's bottom, that are not more than a centimetre
// above the lowest.
std::vector<int> LowestPoints(const SimBody& body) {
    std::vector<float> heights(body.points.size());
    float lowest = 1e30f;
    for (std::size_t i = 0; i < body.points.size(); ++i) {
        heights[i] = body.points[i].model.y;
        for (const SimBodyWheel& w : body.wheels)
            if (w.centre == static_cast<int>(i)) heights[i] -= w.radius;
        lowest = std::fmin(lowest, heights[i]);
    }
    std::vector<int> points;
    for (std::size_t i = 0; i < heights.size(); ++i)
        if (heights[i] <= lowest + 0.01f) points.push_back(static_cast<int>(i));
    return points;
}

// Whether the model stands on landing gear: its lowest points hold a gear point, or they surround its
// origin (its centre of gravity) as the ends of skids do, leaving no side open by half a turn or more.
bool StandsOnItsGear(const SimBody& body) {
    const std::vector<int> lowest = LowestPoints(body);
    std::vector<float> bearings;
    for (int i : lowest) {
        const Vector3& p = body.points[i].model;
        if (body.points[i].special & SF_GEAR_MASK) return true;
        if (std::hypot(p.x, p.z) > 0.001f) bearings.push_back(std::atan2(p.z, p.x));
    }
    if (bearings.size() < 3) return false;
    std::sort(bearings.begin(), bearings.end());
    float widest = bearings.front() + 2 * 3.14159265f - bearings.back();
    for (std::size_t i = 1; i < bearings.size(); ++i)
        widest = std::fmax(widest, bearings[i] - bearings[i - 1]);
    return widest < 0.9f * 3.14159265f;
}

// Whether the model's lowest points are all plain points of its airframe, without a gear flag.
bool OnPlainPoints(const SimBody& body) {
    for (int i : LowestPoints(body))
        if (body.points[i].special & SF_GEAR_MASK) return false;
    return true;
}

// Whether the model, set down at `start`, is pressed onto the ground by its own forces harder than its crash
// limit lets an impact go: the acceleration of the flight's first sub-step (the ground has taken almost
// nothing yet) beyond the limit over the square root of two, where an impact dents the airframe.
bool PressedPastItsDentLimit(const SimBody& body, const std::vector<StartPlace>& start) {
    fuzzsupport::FlightServices services;
    auto sim = std::make_unique<Sim>();
    sim->services = &services;
    sim->useTables = true;
    sim->model = body;
    sim->startPlaces = start;
    sim->PrepareModel();
    sim->ResetSimulation();
    sim->simRunning = 1;
    sim->SimulationStep();
    return sim->fs.accelSq > 0.5f * sim->fs.accelLimitSq;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzsupport::NullEngine engine;
    static TableModelParamSource tables;
    SetModelParamSource(&tables);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\f');
    const std::string_view mod = input.substr(0, split);
    const int type = SaysAeroplane(mod) ? 1 : 0;
    fuzzsupport::Tables().Install(type);
    if (split != std::string_view::npos) {
        const std::string_view rest = input.substr(split + 1);
        const std::size_t settings = rest.find('\f');
        ReadParFile(rest.substr(0, settings), PhysikParamTable);
        if (settings != std::string_view::npos) fuzzsupport::ReadPilotSettings(rest.substr(settings + 1));
    }
    // The slots the parameter file changed from the nearest shipped one (the model's reader then fills the
    // centre of gravity it leaves).
    int changed = PHYSIK_PARAM_SLOTS;
    for (const PhysikTable& shipped : ShippedParameters(type)) {
        int differ = 0;
        for (int slot = 1; slot < PHYSIK_PARAM_SLOTS; ++slot) {
            const ParamSlot& a = PhysikParamTable[slot];
            const ParamSlot& b = shipped[slot];
            if (a.isFloat ? Limited(a) != Limited(b) : a.intValue != b.intValue) ++differ;
        }
        changed = std::min(changed, differ);
    }
    const std::string path = type == 1 ? "FLUGZEUG/F.MOD" : "HELI/F.MOD";
    fuzzsupport::WriteInput(path, reinterpret_cast<const std::uint8_t*>(mod.data()), mod.size());
    // The program flies no model without points (its start asks for another model).
    if (ReadModelText(*CurrentModel, type == 1 ? "FLUGZEUG\\F.MOD" : "HELI\\F.MOD") != 0 ||
        CurrentModel->pointCount <= 0)
        return 0;
    // The parameters name the model type the program would fly it as.
    PhysikParamTable[0].info.modelType = type;
    // A keyword line (FLUGZEUG with more on its line) may make the reader build an aeroplane of a model
    // the program flies as a helicopter: its rotor is sized by the flight's preparation, not the build.
    const bool builtAsHelicopter = CurrentModel->modelType == kModelHeli;
    SimBody body;
    BodyFromModel(*CurrentModel, body);
    ReleaseModelObjects(*CurrentModel);
    // The model is built as it is flown: its points numbers, a helicopter's rotor as large as the
    // flight's.
    for (const SimBodyPoint& p : body.points)
        if (!fuzzsupport::Finite(p.model)) __builtin_trap();
    if (!std::isfinite(body.contactRadius)) __builtin_trap();
    if (type == 0 && builtAsHelicopter && body.rotors[0].inUse != 0) {
        const float size = HelParams::FromTable(PhysikParamTable).ROTORDURCHMESSER;
        if (std::fabs(2 * body.rotors[0].radius - size) > 1e-4f * size) __builtin_trap();
    }
    // The rule holds for every value within its limits, each on a model as its parameter file has it: a
    // model file with one of the shipped parameter files changed in a slot or two. Many values at the ends
    // of their ranges at once (as a parameter file shifted by a line gives) describe no model: a centre of
    // gravity a metre ahead of a 0.8 m model, a tail rotor turning in the ground under its skids. Such a
    // flight need not last; the step must stop it. A wheel kilometres out on its leg is held to the rule: it
    // stands. The rule is for models standing on their landing gear, flagged as such or plain points of the
    // airframe that hold the model up as skid ends do; a model set down on a point or an edge of its
    // airframe (a spike under a helicopter) is not held to it: it stands as that point lets it and may well
    // tip over. Nor is a model on plain points of its airframe that its own forces press down past its crash
    // limit: those points' springs are weighed to its mass (a third of it times 1000 N/m at most), and the
    // lightest helicopter (0.2 kg) under its rotor at the collective's lowest low end (-20 degrees), pushed
    // down at about 130 g, dents them beyond 42 g (half the squared 60 g) and breaks above 1000 m/s^2
    // (102 g) once they rise clear: at 100 and 50 frames a second at every start. On flagged gear it stands.
    // A wind above the shipped light air may blow any model over: the step must stop it then.
    fuzzsupport::FlatWorld();
    const std::vector<StartPlace> start{StartPlace{0, {0, 0, 10}, 0}};
    if (changed > 2 || !StandsOnItsGear(body) || !fuzzsupport::LightAir() ||
        (OnPlainPoints(body) && PressedPastItsDentLimit(body, start))) {
        fuzzsupport::Fly(body, start, fuzzsupport::OnTheClockToo(3.0f), false);
        return 0;
    }
    // 100, 50 and 10 frames a second: the shortest sub-steps the rule is for, the usual and the longest
    // (each as the frame limit lets it last, once).
    float flown = 0;
    for (float frame : {0.01f, 0.02f, 0.1f}) {
        if (fuzzsupport::LimitedFrame(frame) == flown) continue;
        flown = fuzzsupport::LimitedFrame(frame);
        fuzzsupport::Fly(body, start, fuzzsupport::OnTheClockToo(3.0f), true, frame);
    }
    return 0;
}
