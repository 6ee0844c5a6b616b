// An aeroplane's centre of gravity given over its main wheel (CG_FW_Y, CG_FW_Z): the model read by the
// simulator's reader is moved so that its origin lies there, and values not set take the file's own.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <tuple>

#include "flight/tests/ShippedModel.h"

namespace {

constexpr float kUnset = 1001.0f;

// The reader's parameters from the tables, with the centre of gravity left where the file has it.
struct FileCentreOfGravity : TableModelParamSource {
    ModelBuildParams Get() override {
        ModelBuildParams p = TableModelParamSource::Get();
        p.keepUnshifted = true;
        return p;
    }
};

void ExpectSamePoints(const SimBody& expected, const SimBody& actual) {
    ASSERT_EQ(expected.points.size(), actual.points.size());
    for (std::size_t i = 0; i < expected.points.size(); ++i) {
        const Vector3 &e = expected.points[i].model, &a = actual.points[i].model;
        EXPECT_TRUE(e.x == a.x && e.y == a.y && e.z == a.z) << "point " << i;
    }
    EXPECT_EQ(expected.lowestY, actual.lowestY);
    EXPECT_EQ(expected.smokePoint.y, actual.smokePoint.y);
    EXPECT_EQ(expected.smokePoint.z, actual.smokePoint.z);
}

} // namespace

// A model of size 2 with a nose point and perhaps wheels, read with the centre-of-gravity slots as the
// case sets them: where its points lie and what the slots hold afterwards.
TEST_F(ShippedModel, TheCentreOfGravityOverTheMainWheelPlacesAnAeroplane) {
    // A main wheel whose lowest point lies at y -0.24, z 0.1 (file units): centre (0.1, -0.2, 0.1), tyre
    // 0.04.
    const std::string mainWheel = "P 0.1,-0.2,0.1,32,2001\nREIFEN 3,0.04,0.02,0.03,0,0,32,0\n";
    // And a second one behind it, lowest point at y -0.34, z -0.1.
    const std::string twoWheels = "P 0.1,-0.2,0.1,32,2001\nP -0.1,-0.3,-0.1,32,2001\n"
                                  "REIFEN 3,0.04,0.02,0.03,0,0,32,0\nREIFEN 4,0.04,0.02,0.03,0,0,32,0\n";
    const std::string noseWheel = "P 0,-0.2,0.4,96,2001\nREIFEN 3,0.03,0.02,0.02,0,0,96,0\n";
    struct Case {
        const char* what;
        int type; // 0 helicopter, 1 aeroplane
        std::string wheels;
        float cgY, cgZ;     // CG_FW_Y, CG_FW_Z before the reading
        float slotY, slotZ; // and after it
        float dy, dz;       // how far the points move, in file units
    } cases[] = {
        {"a main wheel, nothing set", 1, mainWheel, kUnset, kUnset, 0.48f, -0.2f, 0, 0},
        {"a main wheel, both set", 1, mainWheel, 0.58f, -0.1f, 0.58f, -0.1f, -0.05f, -0.05f},
        {"a main wheel, the height set", 1, mainWheel, 0.38f, kUnset, 0.38f, -0.2f, 0.05f, 0},
        {"a main wheel, the distance ahead set", 1, mainWheel, kUnset, -0.3f, 0.48f, -0.3f, 0, 0.05f},
        {"a move too small to count", 1, mainWheel, 0.498f, kUnset, 0.498f, -0.2f, 0, 0},
        {"a move just large enough", 1, mainWheel, 0.504f, kUnset, 0.504f, -0.2f, -0.012f, 0},
        {"two main wheels: the last one counts", 1, twoWheels, 0.58f, kUnset, 0.58f, 0.2f, 0.05f, 0},
        {"only a nose wheel", 1, noseWheel, 0.58f, -0.1f, 0.58f, -0.1f, 0, 0},
        {"no wheel", 1, "", kUnset, kUnset, kUnset, kUnset, 0, 0},
        {"a helicopter with a main wheel", 0, mainWheel, kUnset, kUnset, kUnset, kUnset, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(LoadDefaultParameters(PhysikParamTable, c.type).ok);
        PhysikParamTable[12].value = 2;
        if (c.type == 0) // the helicopter's own centre of gravity moves nothing either
            PhysikParamTable[HelSlot::D_SCHWERP_Y].value = PhysikParamTable[HelSlot::D_SCHWERP_Z].value = 0;
        PhysikParamTable[ParSlot::CG_FW_Y].value = c.cgY;
        PhysikParamTable[ParSlot::CG_FW_Z].value = c.cgZ;
        std::ofstream("FLUGZEUG/CG.MOD", std::ios::binary)
            << (c.type == 0 ? "HELI\n" : "FLUGZEUG\n")
            << "P 0,0,0.5,0,2001\nP 0,0.05,-0.5,0,2001\nP 0.5,0,0,0,2001\nRGBAM 0,63,0,0,1,0\nF "
               "3,0,1,2,0,-1\n"
            << c.wheels;
        ASSERT_EQ(0, ReadModelText(*CurrentModel, "FLUGZEUG\\CG.MOD"));
        SimBody b;
        BodyFromModel(*CurrentModel, b);
        // The nose and the smoke outlet (where a model without RAUCH has it), in metres.
        EXPECT_NEAR(2 * c.dy, b.points[0].model.y, 1e-5f);
        EXPECT_NEAR(2 * (0.5f + c.dz), b.points[0].model.z, 1e-5f);
        EXPECT_NEAR(2 * (-0.04f + c.dy), b.smokePoint.y, 1e-5f);
        EXPECT_NEAR(2 * (-0.233f + c.dz), b.smokePoint.z, 1e-5f);
        for (const auto& [slot, value, before] :
             {std::tuple{ParSlot::CG_FW_Y, c.slotY, c.cgY}, std::tuple{ParSlot::CG_FW_Z, c.slotZ, c.cgZ}}) {
            const ParamSlot& s = PhysikParamTable[slot];
            EXPECT_NEAR(value, s.value, 1e-5f) << slot;
            // A value taken from the file becomes the slot's default too.
            if (before > 1000 && value < 1000) {
                EXPECT_EQ(s.value, s.base) << slot;
            }
        }
    }
}

// The shipped aeroplanes leave their centre of gravity unset: it takes the file's own, so their points lie
// where the file puts them, as before; and the landing gear page has the values to offer. The values kept
// (in the settings, or in a parameter file to 1/10000) move nothing at the next reading either.
TEST_F(ShippedModel, TheShippedAeroplanesStandOnTheirWheelsAsTheFileHasThem) {
    FileCentreOfGravity fileOnly;
    for (const char* par : {"FLUGZEUG\\TRAINER.PAR", "FLUGZEUG\\AKRO.PAR"}) {
        SCOPED_TRACE(par);
        ASSERT_TRUE(LoadDefaultParameters(PhysikParamTable, 1).ok);
        ASSERT_TRUE(ReadParFileAt(par, PhysikParamTable));
        ASSERT_GT(PhysikParamTable[ParSlot::CG_FW_Y].value, 1000);
        ASSERT_GT(PhysikParamTable[ParSlot::CG_FW_Z].value, 1000);
        auto read = [&](SimBody& b) {
            LoadedModelPath.clear();
            ASSERT_EQ(0, LoadModelIfChanged());
            BodyFromModel(*CurrentModel, b);
        };
        SimBody asInFile, flown, again;
        SetModelParamSource(&fileOnly);
        read(asInFile);
        SetModelParamSource(&params_);
        read(flown);
        ExpectSamePoints(asInFile, flown);
        const float size = PhysikParamTable[12].value;
        EXPECT_LT(CurrentModel->mainGearContactY, 0);
        EXPECT_EQ(-(size * CurrentModel->mainGearContactY), PhysikParamTable[ParSlot::CG_FW_Y].value);
        EXPECT_EQ(-(size * CurrentModel->mainGearContactZ), PhysikParamTable[ParSlot::CG_FW_Z].value);
        for (int slot : {ParSlot::CG_FW_Y, ParSlot::CG_FW_Z}) {
            ParamSlot& s = PhysikParamTable[slot];
            EXPECT_EQ(s.value, s.base);
            s.value = std::floor(s.value * 10000 + 0.5f) / 10000;
        }
        read(again);
        ExpectSamePoints(asInFile, again);
    }
}
