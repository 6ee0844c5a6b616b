// A model file with its parameter file, as the program flies them: the input is the .MOD's text, then a
// form feed, then the .PAR's text (without the form feed the shipped parameter file of the model's type
// stays). The parameters are read over the shipped descriptor of the model's type (FLUGZEUG on a line of
// its own makes it an aeroplane), the model is read by the simulator's reader with the flight's parameter
// source (null device), set on the ground of the flat world and flown for three seconds with the sticks
// centred. The model must be built as the flight flies it, every state must be a number, and the flight
// must not crash by itself at every start when it stands on its gear and its parameters are the shipped
// ones changed in a slot or two; any other must at least be stopped by the step, not restarted for ever.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
    if (split != std::string_view::npos) ReadParFile(input.substr(split + 1), PhysikParamTable);
    // The slots the parameter file changed (the model's reader then fills the centre of gravity it leaves).
    const ParamSlot* shipped = fuzzsupport::Tables().physik[type];
    int changed = 0;
    for (int slot = 1; slot < PHYSIK_PARAM_SLOTS; ++slot) {
        const ParamSlot& a = PhysikParamTable[slot];
        const ParamSlot& b = shipped[slot];
        if (a.isFloat ? Limited(a) != Limited(b) : a.intValue != b.intValue) ++changed;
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
    // model file with the shipped parameter file changed in a slot or two. Many values at the ends of their
    // ranges at once (as a parameter file shifted by a line gives) describe no model: a centre of gravity
    // a metre ahead of a 0.8 m model, a tail rotor turning in the ground under its skids. Such a flight need
    // not last; the step must stop it. A wheel kilometres out on its leg is held to the rule: it stands.
    // Nor is a model set down on a point of its airframe (a spike under a helicopter) held to it: it stands
    // as that point lets it and may well tip over; the rule is for models standing on their landing gear.
    float lowest = 1e30f, lowestGear = 1e30f;
    for (std::size_t i = 0; i < body.points.size(); ++i) {
        const SimBodyPoint& p = body.points[i];
        float y = p.model.y;
        for (const SimBodyWheel& w : body.wheels)
            if (w.centre == static_cast<int>(i)) y -= w.radius;
        lowest = std::fmin(lowest, y);
        if (p.special & SF_GEAR_MASK) lowestGear = std::fmin(lowestGear, y);
    }
    const bool onItsGear = lowestGear <= lowest + 0.01f;
    fuzzsupport::FlatWorld();
    fuzzsupport::Fly(body, {StartPlace{0, {0, 0, 10}, 0}}, 3.0f, changed <= 2 && onItsGear);
    return 0;
}
