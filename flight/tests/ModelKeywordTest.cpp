// Every keyword of the model file reaches what uses it: the flight (through the physics' view of the read
// model), the sound and the drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "flight/tests/ShippedModel.h"
#include "platform/image/Image.h"

namespace {

// What the flight and the sound take of a read model (every field BodyFromModel fills), field by field;
// and what the drawing takes of the record. Text, so that a keyword that changes nothing in them shows.
using FlightFields = std::map<std::string, std::string>;

FlightFields FlightView(const SimBody& b) {
    std::map<std::string, std::ostringstream> o;
    auto v = [](std::ostream& s, const Vector3& x) -> std::ostream& {
        return s << x.x << ' ' << x.y << ' ' << x.z << ' ';
    };
    for (const Vector3& a : b.attitude.axis)
        v(o["attitude"], a);
    for (const SimBodyPoint& p : b.points) {
        v(o["point model"], p.model);
        v(o["point rest"], p.rest);
        o["point special"] << p.special << ' ';
        o["point reference"] << p.reference << ' ';
        o["point kind"] << p.kind << ' ';
        o["point wheel point"] << p.wheelPoint << ' ';
        o["point frame slot"] << p.frameSlot << ' ';
        o["point distance"] << p.distance << ' ';
        o["point bent"] << p.bent << ' ';
    }
    for (const SimBodyRotor& r : b.rotors) {
        o["rotor in use"] << r.inUse << ' ';
        o["rotor engine"] << r.engine << ' ' << r.engineRunning << ' ';
        o["rotor radius"] << r.radius << ' ';
        for (const Vector3& a : r.axes.axis)
            v(o["rotor axes"], a);
        for (const Vector3& a : r.restAxes.axis)
            v(o["rotor rest axes"], a);
        v(o["rotor centre"], r.centre);
    }
    v(o["smoke point"], b.smokePoint);
    o["lowest y"] << b.lowestY;
    o["contact radius"] << b.contactRadius;
    o["hand launch"] << b.handLaunch;
    o["steering point"] << b.steeringPoint;
    o["gear position"] << b.gearPosition << ' ' << b.lastGearPosition << ' ' << b.lastSteering;
    o["retract time"] << b.retractTime;
    for (const SimBodyGearLeg& g : b.gearLegs) {
        o["gear leg point"] << g.point << ' ';
        o["gear leg turn"] << g.rx << ' ' << g.ry << ' ' << g.rz << ' ' << g.twist << ' ';
    }
    o["wheel groups"] << b.hasWheelGroups;
    for (const SimBodyWheel& w : b.wheels) {
        o["wheel points"] << w.centre << ' ' << w.inner << ' ' << w.outer << ' ';
        o["wheel size"] << w.radius << ' ' << w.width << ' ';
    }
    for (const SimBodyWheelLink& w : b.wheelLinks) {
        o["wheel link slots"] << w.meshSlot << ' ' << w.frameSlot << ' ';
        o["wheel link spin"] << w.spinRate << ' ' << w.turnAngle << ' ';
        o["wheel link radius"] << w.radius << ' ';
    }
    for (int e : b.spinList)
        o["spin list"] << e << ' ';
    for (int s = 0; s < SIM_BODY_FRAME_SLOTS; ++s) {
        const SimBodyLegRecord& r = b.legRecords[s];
        o["leg bend"] << r.bendX << ' ' << r.bendZ << ' ';
        v(o["leg anchor"], r.anchor);
        v(o["leg point"], r.computedPoint);
        v(v(o["leg axes"], r.axisA), r.axisB);
        v(v(o["leg rest axes"], r.restA), r.restB);
        v(v(o["leg load"], r.loadedLeg), r.loadedPoint) << r.pendingPoint << ' ' << r.placed << ' ';
        const SimBodyLegTurn& t = b.legTurns[s];
        o["leg turns"] << t.staticX << ' ' << t.firstTurn << ' ' << t.staticZ << ' ' << t.lastTurn << ' ';
    }
    for (const SimBodyContactEdge& e : b.contactEdges) {
        o["edge ends"] << e.a << ' ' << e.b << ' ';
        o["edge length"] << e.length << ' ';
        v(o["edge direction"], e.direction);
        o["edge anchors"] << e.anchor1 << ' ' << e.anchor2 << ' ';
        for (int p : e.edgePoints)
            o["edge points"] << p << ' ';
    }
    FlightFields fields;
    for (auto& [name, text] : o)
        fields[name] = text.str();
    return fields;
}

std::string DrawnView(const SimModel& m) {
    std::ostringstream o;
    o << std::hexfloat << m.colourScale << ' ' << m.nxt_vertices_indx << ' ' << m.nxt_group_info_indx << ' '
      << m.textureCount << '\n';
    for (int i = 0; i < m.nxt_vertices_indx; ++i) {
        const MeshVertex& x = m.vertexPool[i];
        o << x.x << ' ' << x.y << ' ' << x.z << ' ' << x.nx << ' ' << x.ny << ' ' << x.nz << ' ' << x.u << ' '
          << x.v << '\n';
    }
    for (int g = 0; g < m.groupCount; ++g)
        o << m.groups[g].colour << ' ' << m.groups[g].texSource << ' ';
    for (const SimColour& c : m.colours)
        o << c.r << ' ' << c.g << ' ' << c.b << ' ' << c.alpha << ' ' << c.material << ' ';
    for (const SimRotor& r : m.rotors)
        o << r.inUse << ' ' << r.radius << ' ' << r.centrePoint << ' ';
    for (const SimRudder& r : m.rudders)
        o << r.inUse << ' ' << r.hinge1 << ' ' << r.hinge2 << ' ' << r.trailing << ' ';
    return o.str();
}

// Fills a part of the flight body with a pattern no read gives.
template <class T> void Scribble(T& x) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memset(static_cast<void*>(&x), 0x41, sizeof x);
}

// A body as a flight leaves it, with every part the reading fills holding something else: spinning
// wheels, loaded and turned legs, moved points.
SimBody FlownBody() {
    SimBody b;
    Scribble(b.attitude);
    SimBodyPoint p;
    Scribble(p.model);
    Scribble(p.rest);
    p.bent = true;
    b.points.assign(3, p);
    for (SimBodyRotor& r : b.rotors)
        Scribble(r);
    Scribble(b.smokePoint);
    b.lowestY = b.contactRadius = 7;
    b.handLaunch = 7;
    b.hasWheelGroups = true;
    b.wheels.resize(2);
    Scribble(b.wheels[0]);
    b.wheelLinks.resize(3);
    for (SimBodyWheelLink& w : b.wheelLinks)
        Scribble(w);
    Scribble(b.spinList);
    Scribble(b.gearLegs);
    b.gearPosition = b.lastGearPosition = b.retractTime = b.lastSteering = 0.7f;
    b.steeringPoint = 7;
    for (SimBodyLegRecord& r : b.legRecords) {
        Scribble(r.anchor);
        Scribble(r.loadedLeg);
        r.bendX = r.bendZ = 0.7f;
        r.pendingPoint = 7;
        r.placed = true;
    }
    Scribble(b.legTurns);
    b.contactEdges.resize(2);
    Scribble(b.contactEdges[1]);
    return b;
}

// A 4 x 4 texture beside the model.
void WriteTexture(const char* path) {
    platform::Image image;
    image.width = image.height = 4;
    image.bgra.assign(4 * 4 * 4, 0x80);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(platform::EncodeBmp(image, 24, bytes));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct KeywordCase {
    const char* keyword;
    const char* before;              // lines both files hold, ahead of the model
    const char* line;                // the keyword's line, which only one holds
    bool drawn;                      // the drawing uses it
    std::vector<std::string> fields; // the fields of the flight where its user looks (none: not flown)
    bool ahead = false;              // the line stands ahead of the points (transforms, the model type)
    const char* other = "";          // what the other file holds in its place
    const char* after = "";          // lines both files hold, after the model
};

// Each keyword with the line that holds it and the fields of the flight where its user looks.
std::vector<KeywordCase> KeywordCases() {
    return {
        {"FLUGZEUG",
         "",
         "FLUGZEUG\n",
         true,
         {"point model", "edge ends", "edge anchors", "edge points"},
         true},
        {"HELI", "FLUGZEUG\n", "HELI\n", true, {"point model", "edge ends"}, true},
        {"WURFSTART", "", "WURFSTART\n", false, {"hand launch"}},
        {"RAUCH", "", "RAUCH 0.1,-0.2,0.05\n", false, {"smoke point"}},
        {"HAUPTROTOR",
         "",
         "HAUPTROTOR 4,0,1\n",
         true,
         {"rotor in use", "rotor radius", "rotor axes", "rotor rest axes", "rotor centre"}},
        {"HECKROTOR",
         "HAUPTROTOR 4,0,1\n",
         "HECKROTOR 5,0,1\n",
         true,
         {"rotor in use", "rotor axes", "rotor centre"}},
        {"ROTOR",
         "",
         "ROTOR 6,0.2,1,0,0,0,1,0,1\n",
         true,
         {"rotor in use", "rotor radius", "rotor axes", "rotor rest axes", "rotor centre"}},
        {"FAHRWERK",
         "",
         "FAHRWERK 1,90,0,0,2,0\n",
         false,
         {"gear leg point", "gear leg turn", "retract time"}},
        {"REIFEN",
         "",
         "REIFEN 0,0.05,0.03,0.03,0,1,32,0\n",
         true,
         {"point kind", "wheel groups", "wheel points", "wheel link slots"}},
        {"REIFEN (tyre size)",
         "",
         "REIFEN 0,0.05,0.03,0.03,0,1,32,0\n",
         true,
         {"wheel size", "wheel link radius", "lowest y"},
         false,
         "REIFEN 0,0.08,0.04,0.03,0,1,32,0\n"},
        // The width alone: a leaning wheel touches with it.
        {"REIFEN (tyre width)",
         "",
         "REIFEN 0,0.05,0.03,0.03,0,1,32,0\n",
         true,
         {"wheel size"},
         false,
         "REIFEN 0,0.05,0.04,0.03,0,1,32,0\n"},
        {"SCALE",
         "",
         "SCALE 2\n",
         true,
         {"point model", "point distance", "contact radius", "edge length"},
         true},
        {"SCALE-X", "", "SCALE-X 2\n", true, {"point model", "edge direction"}, true},
        {"SCALE-Y", "", "SCALE-Y 2\n", true, {"point model", "lowest y"}, true},
        {"SCALE-Z", "", "SCALE-Z 2\n", true, {"point model"}, true},
        {"MOVE", "", "MOVE 0,0.1,0\n", true, {"point model", "lowest y"}, true},
        {"ROTX", "", "ROTX 10\n", true, {"point model"}, true},
        {"P (nose gear)",
         "",
         "P 0,-0.3,0.5,96,6\n",
         false,
         {"steering point", "point special", "point reference", "point rest", "point wheel point",
          "point frame slot", "leg anchor", "leg point"}},
        {"P (a face between two legs)",
         "",
         "P 0.3,-0.35,0.5,64,4\nP -0.3,-0.35,0.5,64,6\nF 3,8,9,7,0,-1\n",
         true,
         {"edge anchors"}},
        {"EDEF", "", "EDEF 1\n", true, {}},
        {"CREASE", "EDEF 1\n", "CREASE 1\n", true, {}},
        {"E", "", "E 1,3,1\n", true, {}},
        {"MAXCOLOR", "", "MAXCOLOR 255\n", true, {}, true},
        {"RGBAM", "", "RGBAM 2,10,20,30,0.5,10\n", true, {}},
        {"STEPS", "", "STEPS 8\n", true, {}, true},
        {"L", "", "L 5,6,0.02,0,-1,-1\n", true, {}},
        {"TEX", "", "TEX 1,1\nTEX 2,2\nTEX 3,3\n", true, {}},
        {"TEXMAX",
         "TEXTUR \"KEYWORD.BMP\",0\n",
         "TEXMAX 63,63\n",
         true,
         {},
         false,
         "",
         "TEX 0,0,0\nTEX 3,0,0\nTEX 0,3,0\n"},
        {"Y", "", "Y 3,4,6,5,0.02,0,-1,-1\n", true, {}},
        {"B", "", "B 3,4,5,6,0.01,1\n", true, {}},
        {"RUDER", "", "RUDER 256,4,5,6\n", true, {}},
    };
}

} // namespace

// Every keyword of the model file that the flight, the sound or the drawing uses: the same model read with
// the keyword's line and without it (or with other values on it), through the simulator's reader and into
// the flight, differs where its user looks. A value read and never handed on shows here at once; so does
// a part of the flight that a reading over a flown model leaves as the flight left it.
TEST_F(ShippedModel, EveryKeywordReachesItsUser) {
    // A small helicopter on four skid points, with a hub, a boom, a nose and a chin: the skids' face and the
    // chin's share an edge at a slight angle.
    const std::string base = "P 0.2,-0.3,0.2,32,2001\nP -0.2,-0.3,0.2,32,2001\nP 0.2,-0.3,-0.2,32,2001\n"
                             "P -0.2,-0.3,-0.2,32,2001\nP 0,0.3,0,0\nP 0,0.05,-1,0\nP 0,0.1,0.4,0\n"
                             "P 0,-0.25,0.6,0\nRGBAM 0,63,0,0,1,0\nRGBAM 1,0,0,63,1,0\n"
                             "L 4,6,0.02,0,-1,-1\nF 4,0,1,3,2,0,-1\nF 3,4,5,6,1,-1\nF 3,1,0,7,0,-1\n";
    WriteTexture("HELI/KEYWORD.BMP");
    const std::vector<KeywordCase> cases = KeywordCases();
    for (const KeywordCase& c : cases) {
        SCOPED_TRACE(c.keyword);
        auto read = [&](bool with, SimBody& body, std::string& drawn) {
            const char* line = with ? c.line : c.other;
            std::ofstream("HELI/KEYWORD.MOD", std::ios::binary)
                << "HELI\n"
                << c.before << (c.ahead ? line : "") << base << (c.ahead ? "" : line) << c.after;
            LoadedModelPath.clear();
            ASSERT_EQ(0, ReadModelText(*CurrentModel, "HELI\\KEYWORD.MOD"));
            BodyFromModel(*CurrentModel, body);
            drawn = DrawnView(*CurrentModel);
            // Read into a body a flight has used (as a reading during a session is), nothing of the flight
            // stays.
            SimBody flown = FlownBody();
            BodyFromModel(*CurrentModel, flown);
            EXPECT_EQ(FlightView(body), FlightView(flown)) << "read over a flown model";
        };
        SimBody without, with;
        std::string drawnWithout, drawnWith;
        read(false, without, drawnWithout);
        read(true, with, drawnWith);
        if (HasFatalFailure()) return;
        const FlightFields a = FlightView(with), b = FlightView(without);
        EXPECT_EQ(!c.fields.empty(), a != b) << "flight and sound";
        for (const std::string& field : c.fields)
            EXPECT_NE(a.count(field) ? a.at(field) : "", b.count(field) ? b.at(field) : "") << field;
        EXPECT_EQ(c.drawn, drawnWith != drawnWithout) << "drawing";
    }
    // Every field the flight takes from the file is one where some keyword's user looks; the others start
    // afresh at every reading, whatever a flight left in them (as each reading above shows).
    const std::set<std::string> afresh = {"attitude",        "point bent", "rotor engine", "gear position",
                                          "wheel link spin", "spin list",  "leg bend",     "leg axes",
                                          "leg rest axes",   "leg load",   "leg turns"};
    std::set<std::string> looked;
    for (const KeywordCase& c : cases)
        looked.insert(c.fields.begin(), c.fields.end());
    for (const auto& [field, text] : FlightView(FlownBody()))
        EXPECT_NE(looked.count(field), afresh.count(field)) << field;
}
