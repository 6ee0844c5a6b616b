// The shipped helicopter and world read by the engine's model reader (null device) and flown.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/DXFrame.h"
#include "engine/DXMesh.h"
#include "flight/tests/Autopilot.h"
#include "flight/tests/Harness.h"
#include "flight/tests/ShippedModel.h"

namespace fs = std::filesystem;

namespace {

// The engine's services on the harness clock.
struct HarnessEngineServices : EngineSimServices {
    explicit HarnessEngineServices(Harness& h) : base(&h.services) {}
    HarnessServices* base;
    float GetFrameStep(int r) override { return base->GetFrameStep(r); }
    void WaitSeconds(float s) override { base->WaitSeconds(s); }
    void ReadFunctions(FunctionValues&) override {}
};

} // namespace

TEST_F(ShippedModel, TrainerReadsAndFliesInTheShippedWorld) {
    // The parameter file's model name leads to the model file.
    std::string path;
    ASSERT_TRUE(ModelFilePath(path));
    EXPECT_EQ("HELI\\TRAINER.MOD", path);
    ASSERT_EQ(0, LoadModelIfChanged());
    EXPECT_EQ(kModelHeli, CurrentModel->modelType);
    EXPECT_EQ(1, CurrentModel->rotors[0].inUse);
    EXPECT_EQ(1, CurrentModel->rotors[1].inUse);
    // The reader puts the hub D_SCHWERP_Y above the centre of gravity and scales to metres.
    const SimPoint& hub = CurrentModel->points[CurrentModel->rotors[0].centrePoint];
    EXPECT_NEAR(hub.y, PhysikParamTable[HelSlot::D_SCHWERP_Y].value, 0.01f);
    EXPECT_NEAR(CurrentModel->lowestY, -0.30f, 0.01f);

    ASSERT_EQ(0, ReadModelText(*WorldModel, "UMWELT\\WELT-01.WLT"));
    std::vector<GroundFace> faces;
    Harness h;
    WorldFromModel(*WorldModel, h.sim.startPlaces, faces);
    ASSERT_EQ(6u, h.sim.startPlaces.size());
    ASSERT_EQ(4u, faces.size());
    GroundFaceList = faces.data();

    BodyFromModel(*CurrentModel, h.sim.model);
    int gearPoints = 0;
    for (const SimBodyPoint& p : h.sim.model.points)
        gearPoints += (p.special & SF_GEAR_MASK) == 32 && p.kind == 2;
    EXPECT_EQ(4, gearPoints);

    h.sim.useTables = true;
    TestAutopilot ap;
    bool flying = false;
    h.services.pilot = [&](FunctionValues& fv) {
        if (flying) return ap.Fly(h.sim, fv);
        for (int i = 0; i < 4; ++i)
            fv.assigned[i] = true, fv.value[i] = 0;
        fv.value[3] = -1; // collective down on the ground
    };
    h.Start();
    // At the end of the grass runway, on its skids.
    EXPECT_NEAR(h.sim.model.position.z, -40.0f, 0.01f);
    h.Run(3.0f);
    EXPECT_GE(h.sim.fs.contactCode, 0);
    EXPECT_NEAR(h.sim.model.position.y, 0.30f, 0.02f);
    EXPECT_EQ(&faces[2].surface, ContactSlots[0].surface);

    ap.heading = ModelHeading(h.sim.model.attitude);
    ap.target = h.sim.model.position;
    ap.target.y = 2.0f;
    flying = true;
    h.Run(8.0f);
    float worst = 0;
    h.Run(10.0f, [&] {
        Vector3 d = simv::Sub(h.sim.model.position, ap.target);
        worst = std::max({worst, std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
    });
    EXPECT_LT(worst, 0.5f) << "in the shipped wind of " << h.sim.sp.V_WIND << " m/s";
    ap.target.y = -0.5f;
    h.Run(12.0f);
    EXPECT_EQ(0, h.sim.restarts);
    EXPECT_GE(h.sim.fs.contactCode, 0);
    EXPECT_GT(h.sim.model.attitude.axis[1].y, 0.99f);

    // The flight state goes back into the record the engine draws.
    ModelFromBody(h.sim.model, *CurrentModel);
    EXPECT_EQ(h.sim.model.attitude.axis[1].y, CurrentModel->attitude.axis[1].y);
    EXPECT_GT(CurrentModel->rotors[0].speed, 100.0f);
}

// Parameter values beyond their slots' limits, as a parameter file, the settings (TALVER.INI, a .SIM) or a
// demo's header put them into the table: the model is built with the values the flight takes, within the
// limits, and flies without a restart. Unbounded, the contact radius of a rotor diameter of
// 1e30 or a centre of gravity of 3e38 is infinite and the flight restarts at every sub-step; a diameter
// of 5 (limit 3) builds a model larger than the one flown.
TEST_F(ShippedModel, ParameterValuesBeyondTheirLimitsBuildTheModelTheFlightFlies) {
    std::vector<std::string> lines;
    {
        std::ifstream in(work_ / "HELI" / "TRAINER.PAR", std::ios::binary);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    ASSERT_GT(lines.size(), 80u);
    auto fromPar = [&](int slot, std::string value) {
        return [&lines, slot, value] {
            std::vector<std::string> l = lines;
            l[slot - 1] = value + "\r";
            {
                std::ofstream out("HELI/VALUES.PAR", std::ios::binary);
                for (const std::string& line : l)
                    out << line << "\n";
            }
            ASSERT_TRUE(ReadParFileAt("HELI\\VALUES.PAR", PhysikParamTable));
        };
    };
    auto inTable = [](int slot, float value) {
        return [slot, value] { PhysikParamTable[slot].value = value; };
    };
    auto load = [&](const std::function<void()>& fill) {
        EXPECT_TRUE(LoadDefaultParameters(PhysikParamTable, 0).ok);
        fill();
        LoadedModelPath.clear();
        return LoadModelIfChanged();
    };
    struct Case {
        const char* what;
        int slot;
        std::function<void()> fill;
    } cases[] = {
        {".PAR rotor diameter 1e30", HelSlot::ROTORDURCHMESSER, fromPar(HelSlot::ROTORDURCHMESSER, "1e30")},
        {".PAR rotor diameter 5", HelSlot::ROTORDURCHMESSER, fromPar(HelSlot::ROTORDURCHMESSER, "5")},
        {".PAR rotor diameter 0", HelSlot::ROTORDURCHMESSER, fromPar(HelSlot::ROTORDURCHMESSER, "0")},
        {".PAR centre of gravity 3e38", HelSlot::D_SCHWERP_Y, fromPar(HelSlot::D_SCHWERP_Y, "3e38")},
        {".PAR centre of gravity -3e38", HelSlot::D_SCHWERP_Z, fromPar(HelSlot::D_SCHWERP_Z, "-3e38")},
        {"settings: rotor diameter infinite", HelSlot::ROTORDURCHMESSER,
         inTable(HelSlot::ROTORDURCHMESSER, INFINITY)},
        {"demo header: model size 1e5", HelSlot::ROTORDURCHMESSER, inTable(HelSlot::ROTORDURCHMESSER, 1e5f)},
        {"demo header: tail rotor 1e5", HelSlot::ROTORDURCHM_H, inTable(HelSlot::ROTORDURCHM_H, 1e5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same model with the slot at the value the flight takes.
        ASSERT_EQ(0, load([&] {
                      c.fill();
                      const float flown = LimitedSlotNumber(PhysikParamTable[c.slot]);
                      PhysikParamTable[c.slot].value = flown;
                  }));
        const float radius = CurrentModel->contactRadius, tail = CurrentModel->rotors[1].radius;
        ASSERT_EQ(0, load(c.fill));
        EXPECT_NEAR(radius, CurrentModel->contactRadius, 1e-4f * radius);
        EXPECT_NEAR(tail, CurrentModel->rotors[1].radius, 1e-4f * tail);
        Harness h;
        HarnessEngineServices services(h);
        services.sim = &h.sim;
        h.sim.services = &services;
        h.sim.useTables = true;
        BodyFromModel(*CurrentModel, h.sim.model);
        h.services.pilot = [](FunctionValues& fv) {
            for (int i = 0; i < 4; ++i)
                fv.assigned[i] = true, fv.value[i] = 0;
            fv.value[3] = -1; // collective down
        };
        h.Start();
        // Whatever such a helicopter does with its collective down (a rotor of 3 m lifts it), it flies.
        h.Run(3.0f);
        EXPECT_EQ(0, h.restarts());
        EXPECT_TRUE(std::isfinite(h.sim.model.position.y));
    }
}

// With a ready device the step positions the model's frame and the camera through the engine.
TEST_F(ShippedModel, VisualFramesDriveTheEngine) {
    Sim sim;
    InstallEngineHooks(sim);
    SimParamTable[SimSlot::SIM_SMOKE].intValue = 1;
    PhysikParamTable[HelSlot::HELI_RAUCHDICHTE].value = 50;
    ASSERT_EQ(0, ReadModelText(*CurrentModel, "HELI\\TRAINER.MOD"));
    ASSERT_EQ(0, ReadModelText(*WorldModel, "UMWELT\\WELT-01.WLT"));
    ModelHooks().smokePuffsReset = nullptr;
    EXPECT_TRUE(sim.smoke.on); // the mesh build made the smoke buffers
    EXPECT_EQ(1.0f, sim.smoke.staging[3].tu);
    struct Services : EngineSimServices {
        platform::FakeClock clock;
        float GetFrameStep(int restart) override { return restart ? 0.0001f : 0.02f; }
        void WaitSeconds(float) override {}
        void ReadFunctions(FunctionValues&) override {}
    } services;
    platform::SetCurrentClock(&services.clock);
    std::vector<GroundFace> faces;
    WorldFromModel(*WorldModel, sim.startPlaces, faces);
    GroundFaceList = faces.data();
    BodyFromModel(*CurrentModel, sim.model);
    sim.useTables = true;
    sim.services = &services;
    services.sim = &sim;
    sim.PrepareModel();
    sim.ResetSimulation();
    sim.simRunning = 1;
    DeviceReady = 1;
    sim.SimulationStep();
    const float bladeAngle = CurrentModel->rotors[0].bladeAngle;
    for (int i = 0; i < 100; ++i)
        sim.SimulationStep();
    DeviceReady = 0;
    platform::SetCurrentClock(nullptr);
    // The rotor visuals follow the flight: the blades turned.
    EXPECT_NE(bladeAngle, CurrentModel->rotors[0].bladeAngle);

    Vector3 p;
    CurrentModel->frames[0]->GetPosition(nullptr, &p);
    // Placed at the last visual frame; the sub-steps since have moved the model a little.
    EXPECT_NEAR(p.x, -sim.model.position.x, 0.01f);
    EXPECT_NEAR(p.z, sim.model.position.z, 0.01f);
    EXPECT_NEAR(Renderer.cameraPosition.x, -sim.pilotPosition.x, 1e-4f);
    EXPECT_NEAR(Renderer.cameraPosition.y, sim.pilotPosition.y, 1e-4f);
    // The camera looks from the pilot toward the model; the view narrows with distance.
    Vector3 toModel = simv::Normalize(simv::Sub(sim.model.position, sim.pilotPosition));
    EXPECT_GT(Renderer.cameraDirection.x * -toModel.x + Renderer.cameraDirection.y * toModel.y +
                  Renderer.cameraDirection.z * toModel.z,
              0.99f);
    EXPECT_NEAR(sim.FieldOfView(0.0f), sim.sp.OBJEKTIV * 3.14159265f / 180, 1e-4f);
    EXPECT_NEAR(sim.FieldOfView(1e4f), 2 * std::atan(0.5f / 2.7472527f), 1e-3f);
    // The smoke trail went into the engine's buffer.
    ASSERT_NE(nullptr, SmokeVertexBuffer);
    platform::BYTE* data = nullptr;
    ASSERT_GE(SmokeVertexBuffer->Lock(0, 0, &data, 0), 0);
    float tu = 0;
    std::uint32_t colour = 0;
    std::memcpy(&tu, data + 24 * 3 + 16, 4);
    std::memcpy(&colour, data + 24 * 3 + 12, 4);
    SmokeVertexBuffer->Unlock();
    EXPECT_EQ(1.0f, tu);
    EXPECT_EQ(sim.smoke.staging[3].colour, colour);
}

// With collision tests on, a tree at the start place strikes the main rotor.
TEST_F(ShippedModel, TreeStrikesTheRotor) {
    ASSERT_EQ(0, ReadModelText(*CurrentModel, "HELI\\TRAINER.MOD"));
    ASSERT_EQ(0, ReadModelText(*WorldModel, "UMWELT\\WELT-01.WLT"));
    Harness h;
    std::vector<GroundFace> faces;
    WorldFromModel(*WorldModel, h.sim.startPlaces, faces);
    GroundFaceList = faces.data();
    BodyFromModel(*CurrentModel, h.sim.model);
    HarnessEngineServices services(h);
    h.sim.services = &services;
    h.sim.useTables = true;
    h.Start();
    h.sim.sp.KOLLISIONSERKENNUNG = 1;
    h.sim.SimulationStep();
    EXPECT_EQ(0, h.sim.model.obstacleHit);
    WorldModel->trees.push_back(TreeRecord{h.sim.model.position.x, 8.0f, h.sim.model.position.z + 0.5f});
    h.sim.fs.subStepCounter = 100; // the next call is a visual frame
    h.sim.SimulationStep();
    EXPECT_EQ(1, h.sim.model.obstacleHit);
    EXPECT_EQ(-1, h.sim.model.rotors[0].inUse);
    EXPECT_EQ(1, h.sim.model.rotorBroken);
}

// A struck rotor marks the model for reading again: the restart flies an intact rotor, and the
// reset clears the marks.
TEST_F(ShippedModel, RestartAfterARotorStrikeReadsTheModelAgain) {
    ASSERT_EQ(0, LoadModelIfChanged());
    Harness h;
    BodyFromModel(*CurrentModel, h.sim.model);
    HarnessEngineServices services(h);
    services.sim = &h.sim;
    h.sim.services = &services;
    h.sim.useTables = true;
    h.Start();
    DeviceReady = 1;
    h.Run(0.1f);
    h.sim.model.rotors[0].inUse = -1; // the force function's mark of a blade strike
    h.Run(0.1f);
    EXPECT_EQ(1, h.sim.model.rotorBroken);
    EXPECT_EQ(-1, CurrentModel->rotors[0].inUse); // drawn as struck
    h.sim.pendingKey = 46;                        // restart
    h.sim.SimulationStep();
    DeviceReady = 0;
    EXPECT_EQ(1, h.sim.model.rotors[0].inUse);
    EXPECT_EQ(1, CurrentModel->rotors[0].inUse);
    EXPECT_EQ(0, h.sim.model.rotorBroken);
    for (int f : CurrentModel->reloadFlags)
        EXPECT_EQ(0, f);
}

// A hard impact dents a free point; its vertices in the engine's mesh follow it.
TEST_F(ShippedModel, DentedPointTakesItsVertices) {
    ASSERT_EQ(0, ReadModelText(*CurrentModel, "HELI\\TRAINER.MOD"));
    SimBody body;
    BodyFromModel(*CurrentModel, body);
    int nose = -1;
    for (int i = 0; i < CurrentModel->pointCount && nose < 0; ++i) {
        const SimPoint& p = CurrentModel->points[i];
        if (p.ref > 3000 && p.firstLink >= 0 && p.kind == 2 && p.z > 0.2f) nose = i;
    }
    ASSERT_GE(nose, 0);
    const VertexLink& link = CurrentModel->links[CurrentModel->points[nose].firstLink];
    const MeshVertex& vertex =
        CurrentModel->vertexPool[CurrentModel->groupInfos[link.groupInfo].firstVertex + link.vertex];
    const Vector3 before{vertex.x, vertex.y, vertex.z};

    ClearContactSlots(body);
    int code = -1;
    AddContactSlot(nose, body.points[nose], Vector3{0, 1, 0}, -0.05f, &DefaultGroundSurface, ContactSlots,
                   code);
    ContactParams params;
    params.MASSE = 3.6f;
    ContactInputs in{};
    in.accelLimitSq = 100;
    in.accelSq = 90; // more than half the limit
    Vector3 force{0, 0, 0}, moment{0, 0, 0};
    ContactResponse(body, ContactSlots, code, params, in, force, moment);
    ASSERT_EQ(2999, body.points[nose].reference);
    ModelFromBody(body, *CurrentModel);
    EXPECT_EQ(2999, CurrentModel->points[nose].ref);
    EXPECT_NEAR(CurrentModel->points[nose].y, body.points[nose].model.y, 1e-6f);
    // Pushed in along the normal by at most 0.1 m.
    float moved = simv::Length(simv::Sub(Vector3{vertex.x, vertex.y, vertex.z}, before));
    EXPECT_NEAR(0.1f, moved, 0.005f);
    ClearContactSlots(body);
}

// Steering and retraction turn a leg's pivot frame in the drawn model, and its gear point with it.
TEST_F(ShippedModel, TurnedLegsTurnTheirFrames) {
    ASSERT_EQ(0, ReadModelText(*CurrentModel, "HELI\\TRAINER.MOD"));
    SimBody probe;
    BodyFromModel(*CurrentModel, probe);
    int foot = -1;
    for (int i = 0; i < static_cast<int>(probe.points.size()) && foot < 0; ++i)
        if ((probe.points[i].special & SF_GEAR_MASK) == 32) foot = i;
    ASSERT_GE(foot, 0);
    const int pivot = probe.points[foot].reference;
    const int slot = CurrentModel->points[pivot].frameSlot;
    ASSERT_GT(slot, 0);
    ASSERT_NE(nullptr, CurrentModel->frames[slot]);

    struct Case {
        bool retract;    // else steer
        Vector3 dir, up; // expected frame axes in engine form
    } cases[] = {
        {false, {-std::sin(0.3f), 0, std::cos(0.3f)}, {0, 1, 0}},
        {true, {0, 0, 1}, {-std::sin(1.2f), std::cos(1.2f), 0}},
    };
    for (const Case& c : cases) {
        SimBody body;
        BodyFromModel(*CurrentModel, body);
        ClearContactSlots(body);
        body.position = Vector3{0, 5, 0};
        float steering = 0;
        if (c.retract) {
            body.gearLegs[0] = SimBodyGearLeg{0, 0, 1.2f, 0, pivot};
            body.gearPosition = 1;
        } else {
            body.steeringPoint = pivot;
            steering = 0.3f;
        }
        int code = -1;
        ComputeGroundContact(body, code, ContactSlots, steering);
        ModelFromBody(body, *CurrentModel);
        Vector3 dir, up;
        CurrentModel->frames[slot]->GetOrientation(CurrentModel->frames[0], &dir, &up);
        EXPECT_NEAR(c.dir.x, dir.x, 1e-4f) << c.retract;
        EXPECT_NEAR(c.dir.z, dir.z, 1e-4f) << c.retract;
        EXPECT_NEAR(c.up.x, up.x, 1e-4f) << c.retract;
        EXPECT_NEAR(c.up.y, up.y, 1e-4f) << c.retract;
        // The foot swings about the pivot at its leg's length.
        Vector3 leg = simv::Sub(body.points[foot].model, body.points[pivot].model);
        EXPECT_NEAR(simv::Length(probe.points[foot].rest), simv::Length(leg), 1e-5f);
        EXPECT_GT(simv::Length(simv::Sub(body.points[foot].model, probe.points[foot].model)), 0.01f);
    }
    ClearContactSlots(probe);
}

// With a display the visual frame is paced: a frame rate limit of 50 makes each frame last 20 ms
// on the clock even when drawing takes no time.
TEST_F(ShippedModel, FramesArePacedToTheFrameRateLimit) {
    ASSERT_EQ(0, ReadModelText(*CurrentModel, "HELI\\TRAINER.MOD"));
    struct Display : DisplaySync {
        platform::UINT RefreshRate() override { return 100; }
        platform::UINT DisplayHeight() override { return 480; }
        bool CanReadScanLine() override { return false; }
        bool GetRasterStatus(platform::D3DRASTER_STATUS*) override { return false; }
    } display;
    Harness h(0.001f);
    BodyFromModel(*CurrentModel, h.sim.model);
    HarnessEngineServices services(h);
    int vsync = 1;
    services.display = &display;
    services.vsync = &vsync;
    h.sim.services = &services;
    h.sim.useTables = true;
    SimParamTable[SimSlot::MAX_FPS].value = 50;
    h.Start();
    EXPECT_EQ(0, vsync); // no scan line: V-Sync off
    DeviceReady = 1;
    double t0 = h.services.clock.Seconds();
    int frames = 0;
    while (frames < 20) {
        int before = h.sim.fs.frameCounter;
        h.sim.SimulationStep();
        frames += h.sim.fs.frameCounter != before;
    }
    DeviceReady = 0;
    EXPECT_GT(h.services.clock.Seconds() - t0, 19 * 0.02 - 0.001);
}

// A gear point hanging on a leg whose lower end touches the ground follows that leg's load: its
// world position every sub-step, its vertices on the sub-step before a frame (the rest pool goes
// back to the mesh after the frame), and for good once the leg bends.
TEST_F(ShippedModel, GearPointFollowsTheLoadedLegOfItsTouchingPivot) {
    {
        std::ofstream mod(work_ / "HELI" / "LEG.MOD", std::ios::binary);
        mod << "HELI\r\nMAXCOLOR 63\r\nRGBAM 0,0,0,0,1,-1\r\nRGBAM 1,63,63,63,1,-1\r\n"
               "P 0.0000,0.0000,0.0000,0\r\n"     // 0 hub
               "P 0.0800,-0.2000,0.0800,0\r\n"    // 1 strut top
               "P 0.0800,-0.4000,0.0800,32,1\r\n" // 2 foot: the pivot, touches the ground
               "P 0.1600,-0.3500,0.0800,32,2\r\n" // 3 hangs on the foot
               "STEPS 4\r\nL 1,2,0.005,1,-1,-1\r\nL 2,3,0.005,1,-1,-1\r\n";
    }
    ASSERT_EQ(0, ReadModelText(*CurrentModel, "HELI\\LEG.MOD"));
    const int foot = 2, hanging = 3;
    ASSERT_EQ(foot, CurrentModel->points[hanging].ref);
    ASSERT_GE(CurrentModel->points[hanging].firstLink, 0);
    const VertexLink& link = CurrentModel->links[CurrentModel->points[hanging].firstLink];
    const GroupInfo& gi = CurrentModel->groupInfos[link.groupInfo];
    const int at = gi.firstVertex + link.vertex;
    auto pos = [](const MeshVertex& v) { return Vector3{v.x, v.y, v.z}; };
    const Vector3 drawn = pos(CurrentModel->vertexPool[at]);
    const Vector3 rest = pos(CurrentModel->restPool[at]);
    auto meshVertex = [&] {
        MeshVertex v;
        const CDXMeshGroup* g = gi.mesh->Group(gi.group);
        std::memcpy(&v, g->vertexData.data() + (at - gi.firstVertex + gi.firstUpload) * 32, 32);
        return pos(v);
    };
    Harness h;
    HarnessEngineServices services(h);

    struct Case {
        const char* name;
        bool lastSubStep, bend, steer;
    } cases[] = {
        {"between frames", false, false, false},
        {"before a frame", true, false, false},
        {"steered leg", true, false, true},
        {"bent leg", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimBody body;
        BodyFromModel(*CurrentModel, body);
        const Vector3 start = body.points[hanging].model;
        const Vector3 pivot = body.points[foot].model;
        body.position = Vector3{0, -pivot.y - 0.01f, 0}; // the foot 1 cm deep
        for (SimBodyPoint& p : body.points)
            p.world = p.sweepStart = simv::Add(p.model, body.position);
        float steering = 0;
        if (c.steer) {
            body.steeringPoint = foot;
            steering = 0.4f;
        }
        ClearContactSlots(body);
        int code = -1;
        ComputeGroundContact(body, code, ContactSlots, steering);
        ASSERT_EQ(0, code);
        ASSERT_EQ(foot, ContactSlots[0].point);
        const Vector3 before = body.points[hanging].model; // after the steering turned it
        ContactParams params;
        params.MASSE = 3.6f;
        // A leg that gives way, or one that hardly bends at all.
        params.HAUPT_CT_X = params.HAUPT_CT_Z = c.bend ? 0.01f : 1e5f;
        ContactInputs in{};
        in.lastSubStep = c.lastSubStep;
        Vector3 force{0, 0, 0}, moment{0, 0, 0};
        ContactResponse(body, ContactSlots, code, params, in, force, moment);
        ASSERT_GT(force.y, 0);
        EXPECT_EQ(c.bend, (ContactSlots[0].flags & 2) != 0);

        // The point keeps its distance to the foot less the leg's compression.
        const Vector3 pivotNow = body.points[foot].model;
        const float legBefore = simv::Length(simv::Sub(pivot, before));
        const float c0 = ContactSlots[0].loadLength;
        ASSERT_GT(c0, 0);
        Vector3 world = simv::Sub(body.points[hanging].world, body.position);
        Vector3 loaded = c.bend ? body.points[hanging].model : world;
        EXPECT_NEAR(legBefore - c0, simv::Length(simv::Sub(loaded, pivotNow)), 1e-4f);
        EXPECT_NEAR(0, simv::Length(simv::Sub(world, loaded)), 1e-5f);
        if (!c.lastSubStep) {
            EXPECT_TRUE(body.movedPoints.empty());
            continue;
        }
        ASSERT_EQ(1u, body.movedPoints.size());
        EXPECT_EQ(hanging, body.movedPoints[0].point);
        EXPECT_EQ(c.bend, body.movedPoints[0].permanent);
        if (!c.bend) {
            // A stiff leg only shortens: the point moves along it toward the foot, steered or not
            // (the steering has already turned both points).
            Vector3 along = simv::Normalize(simv::Sub(pivot, before));
            Vector3 moved = simv::Sub(loaded, before);
            EXPECT_GT(simv::Dot(moved, along), 0.5f * c0);
            EXPECT_LT(simv::Length(simv::Cross(moved, along)), 0.05f * simv::Length(moved));
        }
        const float shift = simv::Length(simv::Sub(loaded, start));

        services.RenderFrame(body, h.sim.fs);
        // Drawn displaced for the frame, then the rest pool goes back into the mesh.
        EXPECT_NEAR(shift, simv::Length(simv::Sub(pos(CurrentModel->vertexPool[at]), drawn)), 1e-4f);
        Vector3 restNow = pos(CurrentModel->restPool[at]);
        EXPECT_NEAR(0, simv::Length(simv::Sub(meshVertex(), restNow)), 1e-6f);
        if (c.bend) {
            EXPECT_NEAR(0, simv::Length(simv::Sub(restNow, pos(CurrentModel->vertexPool[at]))), 1e-6f);
            EXPECT_NEAR(loaded.y, CurrentModel->points[hanging].y, 1e-6f);
        } else {
            EXPECT_NEAR(0, simv::Length(simv::Sub(restNow, rest)), 1e-6f);
            EXPECT_NEAR(start.y, CurrentModel->points[hanging].y, 1e-6f);
        }
        ClearContactSlots(body);
    }
}

// A wheel on a gear leg: the load compresses and bends the leg, which places the leg's frame; a
// blow beyond the bend limit bends it for good and the bent state becomes the leg's rest state.
TEST_F(ShippedModel, WheelLegFrameFollowsTheLoad) {
    {
        std::ofstream mod(work_ / "HELI" / "WHEEL.MOD", std::ios::binary);
        mod << "HELI\r\nMAXCOLOR 63\r\nRGBAM 0,0,0,0,1,-1\r\nRGBAM 1,63,63,63,1,-1\r\n"
               "P 0.0000,0.0000,0.0000,0\r\n"     // 0 hub
               "P 0.1000,-0.2000,0.0000,0\r\n"    // 1 leg top, the pivot
               "P 0.1000,-0.3500,0.0600,32,1\r\n" // 2 wheel centre, the leg leaning forward
               "STEPS 4\r\nL 1,2,0.005,1,-1,-1\r\n"
               "REIFEN 2,0.05,0.02,0.03,1,0,32,1\r\n";
    }
    ASSERT_EQ(0, ReadModelText(*CurrentModel, "HELI\\WHEEL.MOD"));
    SimBody body;
    BodyFromModel(*CurrentModel, body);
    ASSERT_TRUE(body.hasWheelGroups);
    const int pivot = 1, centre = 2;
    const int slotOfLeg = CurrentModel->points[pivot].frameSlot;
    ASSERT_GT(slotOfLeg, 0);
    ASSERT_EQ(slotOfLeg, body.points[centre].frameSlot);
    CDXFrame* frame = CurrentModel->frames[slotOfLeg];
    ASSERT_NE(nullptr, frame);
    const Vector3 pivotAt = body.points[pivot].model;
    const Vector3 centreAt = body.points[centre].model;

    struct Case {
        const char* name;
        float steering;
        bool bend;
    } cases[] = {
        {"straight", 0, false},
        {"steered", 0.3f, false},
        {"bent for good", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimBody b;
        BodyFromModel(*CurrentModel, b);
        b.position = Vector3{0, -b.lowestY - 0.01f, 0}; // the tyre 1 cm deep
        for (SimBodyPoint& p : b.points)
            p.world = p.sweepStart = simv::Add(p.model, b.position);
        if (c.steering != 0) b.steeringPoint = pivot;
        b.gearLegs[0] = SimBodyGearLeg{0, 0, 1.2f, 0, pivot};
        ClearContactSlots(b);
        int code = -1;
        ComputeGroundContact(b, code, ContactSlots, c.steering);
        ASSERT_EQ(0, code);
        ASSERT_EQ(centre, ContactSlots[0].point);
        const Vector3 legDir = simv::Normalize(simv::Sub(pivotAt, b.points[centre].model));
        ContactParams params;
        params.MASSE = 3.6f;
        params.HAUPT_CT_X = params.HAUPT_CT_Z = c.bend ? 40.0f : 1e5f;
        ContactInputs in{};
        if (c.bend) in.bodyVelocity = Vector3{0, -3, 0}; // a hard landing
        Vector3 force{0, 0, 0}, moment{0, 0, 0};
        ContactResponse(b, ContactSlots, code, params, in, force, moment);
        ASSERT_GT(force.y, 0);
        const SimBodyLegRecord& leg = b.legRecords[slotOfLeg];
        ASSERT_TRUE(leg.placed);
        const float compression = ContactSlots[0].loadLength;
        if (!c.bend) {
            ASSERT_GT(compression, 0.0005f);
        }
        ModelFromBody(b, *CurrentModel);
        Vector3 at, dir, up;
        frame->GetPosition(CurrentModel->frames[0], &at);
        frame->GetOrientation(CurrentModel->frames[0], &dir, &up);
        if (!c.bend) {
            // The leg's upper end rides up by the compression; the frame goes with it.
            EXPECT_NEAR(-(pivotAt.x + compression * legDir.x), at.x, 1e-4f);
            EXPECT_NEAR(pivotAt.y + compression * legDir.y, at.y, 1e-4f);
            EXPECT_NEAR(pivotAt.z + compression * legDir.z, at.z, 1e-4f);
            EXPECT_NEAR(-std::sin(c.steering), dir.x, 1e-4f);
            EXPECT_NEAR(std::cos(c.steering), dir.z, 1e-4f);
            EXPECT_NEAR(1, up.y, 1e-4f);
            EXPECT_EQ(0, b.gearBent);
            EXPECT_EQ(pivot, b.gearLegs[0].point);
        } else {
            // Bent beyond the limit: the frame leans, and the bent state is the new rest state.
            EXPECT_EQ(1, b.gearBent);
            EXPECT_LT(up.y, 0.99f);
            EXPECT_EQ(-1, leg.pendingPoint);
            EXPECT_EQ(0, leg.bendX);
            EXPECT_EQ(0, leg.bendZ);
            EXPECT_NEAR(0, simv::Length(simv::Sub(leg.restB, leg.axisB)), 1e-6f);
            EXPECT_NEAR(-leg.restB.x, CurrentModel->gearLegStates[slotOfLeg].restB.x, 1e-6f);
            EXPECT_NEAR(leg.loadedPoint.y, CurrentModel->points[centre].y, 1e-6f);
            EXPECT_GT(simv::Length(simv::Sub(b.points[centre].model, centreAt)), 0.001f);
            EXPECT_EQ(0, CurrentModel->gearLegs[0].point); // it no longer retracts
        }
        ClearContactSlots(b);
    }
}

// The reset straightens and unloads every leg and stops the wheels; a bend made for good stays in
// the points, which only reading the model again undoes.
TEST(GearLegReset, LegsStartStraightAndUnloaded) {
    Harness h;
    SimBody& b = h.sim.model;
    b.hasWheelGroups = true;
    b.wheelLinks.assign(b.points.size(), SimBodyWheelLink{});
    b.spinList[0] = 1;
    SimBodyLegRecord& leg = b.legRecords[3];
    leg.bendX = 0.7f;
    leg.anchor = Vector3{0.1f, -0.2f, 0.3f};
    leg.computedPoint = Vector3{0.1f, -0.1f, 0.3f};
    leg.axisA = leg.restA = simv::Normalize(Vector3{0.3f, 0, 1});
    leg.axisB = leg.restB = simv::Normalize(Vector3{0, 1, 0.3f});
    leg.loadedLeg = Vector3{0, -0.1f, 0};
    leg.pendingPoint = 5;
    const Vector3 point = b.points[5].model;
    h.Start();
    const SimBodyLegRecord& r = h.sim.model.legRecords[3];
    EXPECT_EQ(0, r.bendX);
    EXPECT_EQ(-1, r.pendingPoint);
    EXPECT_EQ(1, r.restA.z);
    EXPECT_EQ(1, r.axisB.y);
    EXPECT_EQ(0, simv::Length(r.loadedLeg));
    EXPECT_EQ(r.anchor.y, r.computedPoint.y); // the frame back at the leg's upper end
    EXPECT_EQ(-1, h.sim.model.spinList[0]);
    EXPECT_EQ(point.y, h.sim.model.points[5].model.y);
}

// Short hops of the shipped helicopter, at a fast and at a slow frame rate: a flight without a crash
// strikes, bends and breaks nothing, so the next start has no damage to read the model again for.
// (One that tips over on landing strikes its rotor's rim on the ground: that is a crash.)
TEST_F(ShippedModel, AHopWithoutACrashLeavesNoDamage) {
    ASSERT_EQ(0, LoadModelIfChanged());
    ASSERT_EQ(0, ReadModelText(*WorldModel, "UMWELT\\WELT-01.WLT"));
    struct Step {
        float collective, seconds, rise; // until `seconds` went by or the model rose by `rise`
    };
    const std::vector<Step> hops[] = {
        {{-1, 6, 99}},                // standing with the rotor turning
        {{0, 5, 0.43f}},              // off at once with the collective centred
        {{-1, 2, 99}, {1, 5, 0.43f}}, // up 0.43 m at full collective, and stopped
    };
    for (const float frame : {0.02f, 0.25f})
        for (std::size_t i = 0; i < std::size(hops); ++i) {
            SCOPED_TRACE("hop " + std::to_string(i) + ", frame " + std::to_string(frame));
            Harness h(frame);
            std::vector<GroundFace> faces;
            WorldFromModel(*WorldModel, h.sim.startPlaces, faces);
            GroundFaceList = faces.data();
            BodyFromModel(*CurrentModel, h.sim.model);
            struct Piloted : HarnessEngineServices {
                using HarnessEngineServices::HarnessEngineServices;
                void ReadFunctions(FunctionValues& fv) override { base->ReadFunctions(fv); }
            } services(h);
            services.sim = &h.sim;
            h.sim.services = &services;
            h.sim.useTables = true;
            float collective = -1;
            h.services.pilot = [&](FunctionValues& fv) {
                for (int f = 0; f < 4; ++f)
                    fv.assigned[f] = true, fv.value[f] = 0;
                fv.value[3] = collective;
            };
            h.Start();
            const float ground = h.sim.model.position.y;
            for (const Step& st : hops[i]) {
                collective = st.collective;
                const float end = h.sim.fs.simTime + st.seconds;
                while (h.sim.fs.simTime < end && h.sim.restarts == 0 &&
                       h.sim.model.position.y - ground < st.rise)
                    h.sim.SimulationStep();
            }
            EXPECT_EQ(0, h.sim.restarts);
            EXPECT_EQ(0, h.sim.model.rotorBroken);
            EXPECT_EQ(0, h.sim.model.partBroken);
            EXPECT_EQ(0, h.sim.model.gearBent);
            // What a stop leaves for the next start: no mark to read the model again.
            services.LoadModelIfChanged();
            for (int f : CurrentModel->reloadFlags)
                EXPECT_EQ(0, f);
            GroundFaceList = nullptr;
        }
}
