#include <cstring>

#include "ModelOpsSupport.h"
#include "modeldata/FaceOps.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/ViewRecord.h"

namespace {

class FaceOpsTest : public ModelOpsTest {
  protected:
    void Points(int n) {
        for (int i = 0; i < n; ++i)
            AddPoint(model, float(i) * 0.1f, float(i % 3) * 0.1f, 0);
    }
};

TEST_F(FaceOpsTest, ClickSequencesDefineFaces) {
    Points(20);
    app_.undo.Reset();
    const std::string before = ProjectImage();
    FacePageState page;
    FaceDefinition def;
    // Two corners, then the first again: the face is removed without a step.
    ASSERT_EQ(StartNewFace(app_, page, def), 0);
    EXPECT_FALSE(AddFacePoint(app_, def, 5));
    EXPECT_EQ(FaceCorners(model, 0), (std::vector<int>{5, 5, 5}));
    EXPECT_FALSE(AddFacePoint(app_, def, 6));
    EXPECT_FALSE(AddFacePoint(app_, def, 6)); // the last corner again is ignored
    EXPECT_EQ(FaceCorners(model, 0), (std::vector<int>{5, 6, 5}));
    EXPECT_TRUE(AddFacePoint(app_, def, 5));
    EXPECT_FALSE(EndNewFace(app_, def));
    EXPECT_EQ(model.groupCount, 0);
    EXPECT_EQ(app_.undo.current, 0);
    EXPECT_TRUE(ProjectImage() == before) << "the project changed";
    // Four corners: kept, one step; the corner text follows the clicks.
    ASSERT_EQ(StartNewFace(app_, page, def), 0);
    for (int p : {1, 2, 3, 4})
        EXPECT_FALSE(AddFacePoint(app_, def, p));
    EXPECT_EQ(FaceCornerText(model, 0), ".1 .2 .3 .4 ");
    // The clicks are the stored list itself (the writer puts it into the file last corner first).
    const int at = model.groups[0].g.f.corners.Index();
    EXPECT_EQ(std::vector<int>(model.pool.data + at, model.pool.data + at + 4),
              (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(EndNewFace(app_, def));
    EXPECT_EQ(app_.undo.current, 1);
    ExpectUndoRestores(before);
    // The fifteenth corner ends the definition.
    ASSERT_EQ(StartNewFace(app_, page, def), 0);
    bool ended = false;
    for (int p = 0; p < 15 && !ended; ++p)
        ended = AddFacePoint(app_, def, p + 1);
    EXPECT_TRUE(ended);
    EXPECT_EQ(model.groups[0].g.f.count, 15);
}

TEST_F(FaceOpsTest, ATexturedThickFaceGrowsThePoolByWhatItNeeds) {
    Points(20);
    FacePageState page;
    page.frontSource = 1;
    FaceDefinition def;
    ASSERT_EQ(StartNewFace(app_, page, def), 0);
    for (int p = 1; p <= 14; ++p)
        AddFacePoint(app_, def, p);
    EndNewFace(app_, def);
    EXPECT_EQ(model.pool.count, 14 * 3);
    page.backSource = 2;
    ASSERT_TRUE(SetFaceThickness(app_, 0, 3, page));
    EXPECT_EQ(model.groups[0].GroupType, GROUP_THICK_FACE);
    EXPECT_EQ(model.groups[0].g.b.backTexture, 2);
    EXPECT_EQ(model.pool.count, 14 * 5);
    // A fifteenth corner needs 5 more entries; with 4 left it is refused and nothing changes.
    model.pool.count = MODEL_POOL_SIZE - 4;
    MoveGroupToPoolEnd(model, model.groups[0]);
    const std::string text = FaceCornerText(model, 0);
    EXPECT_FALSE(SetFaceCorners(app_, 0, text + ".15"));
    EXPECT_EQ(model.groups[0].g.f.count, 14);
    EXPECT_EQ(model.pool.count, MODEL_POOL_SIZE - 4);
    // One unowned entry below the face goes: now there is room for exactly 5.
    const int at = model.groups[0].g.f.corners.Index();
    std::memmove(&model.pool.data[at - 1], &model.pool.data[at], sizeof(int) * 70);
    ShiftPoolPointers(model, at - 1, 1);
    model.pool.count -= 1;
    ASSERT_TRUE(SetFaceCorners(app_, 0, text + ".15"));
    EXPECT_EQ(model.groups[0].g.f.count, 15);
    EXPECT_EQ(model.pool.count, MODEL_POOL_SIZE);
}

TEST_F(FaceOpsTest, CornerListsAsTyped) {
    Points(20);
    AddFace(model, {1, 2, 3});
    struct Case {
        const char* text;
        std::vector<int> corners;
    } cases[] = {
        {".5 .6 ", {5, 6, 5}},
        {"", {0, 0, 0}},
        {"1 2 99 3", {1, 2, 1}},    // 99 is no point: the list ends there
        {"4 5 6 7x", {4, 5, 6, 7}}, // trailing non-digits dropped
        {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetFaceCorners(app_, 0, c.text)) << c.text;
        EXPECT_EQ(FaceCorners(model, 0), c.corners) << c.text;
    }
}

TEST_F(FaceOpsTest, ThicknessTurnsFacesThinAndThickAndRefusesNegativeValues) {
    Points(5);
    int f = AddFace(model, {0, 1, 2});
    SetFaceTexture(model, f, 3, {1, 2, 3}, {4, 5, 6});
    FacePageState page;
    page.backSource = 5;
    const int pool = model.pool.count;
    EXPECT_TRUE(SetFaceThickness(app_, f, 0, page));
    EXPECT_EQ(model.groups[f].GroupType, GROUP_FACE);
    EXPECT_FALSE(SetFaceThickness(app_, f, -2, page));
    EXPECT_EQ(model.groups[f].GroupType, GROUP_FACE);
    ASSERT_TRUE(SetFaceThickness(app_, f, 2, page));
    const ModelGroup& g = model.groups[f];
    EXPECT_EQ(g.GroupType, GROUP_THICK_FACE);
    EXPECT_FLOAT_EQ(g.g.b.thickness, 0.002f);
    EXPECT_EQ(g.g.b.frontTexture, 3);
    EXPECT_EQ(g.g.b.backTexture, 5);
    EXPECT_EQ(model.pool.count, pool + 6);
    EXPECT_EQ(model.pool.data[g.g.f.tu.Index() + 2], 1); // the front values kept (stored last first)
    ASSERT_TRUE(SetFaceThickness(app_, f, 0, page));
    EXPECT_EQ(g.GroupType, GROUP_FACE);
    EXPECT_EQ(g.g.f.texture, 3);
    EXPECT_EQ(g.g.f.secondColour, COLOUR_NONE);
    EXPECT_EQ(model.pool.count, pool);
    // The spin stops at 0.
    EXPECT_TRUE(SpinFaceThickness(app_, f, 5, page));
    EXPECT_EQ(g.GroupType, GROUP_FACE);
}

TEST_F(FaceOpsTest, TexturesReverseBackFacesAndDeletion) {
    Points(5);
    int f = AddFace(model, {0, 1, 2});
    int other = AddFace(model, {2, 3, 4});
    FacePageState page;
    app_.undo.Reset();
    const std::string before = ProjectImage();
    ASSERT_TRUE(SetFrontTexture(app_, f, 7, page));
    EXPECT_EQ(model.groups[f].g.f.texture, 7);
    EXPECT_EQ(model.pool.count, 12);
    EXPECT_FALSE(SetFrontTexture(app_, f, -1, page)); // "Objekttextur" changes nothing
    // Values in file order u = 10, 11, 12 reversed with the corners.
    const int tu = model.groups[f].g.f.tu.Index();
    for (int k = 0; k < 3; ++k)
        model.pool.data[tu + 2 - k] = 10 + k;
    // The page shows the corners in the stored order, the file's reversed: 2, 1, 0.
    EXPECT_EQ(FaceCorners(model, f), (std::vector<int>{2, 1, 0}));
    ASSERT_TRUE(ReverseOrientation(app_, f));
    EXPECT_EQ(FaceCorners(model, f), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(model.pool.data[model.groups[f].g.f.tu.Index() + 2], 12);
    bool existed = false;
    int back = InsertBackFace(app_, f, page, &existed);
    ASSERT_EQ(back, 2);
    EXPECT_FALSE(existed);
    EXPECT_EQ(FaceCorners(model, back), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(InsertBackFace(app_, f, page, &existed), back);
    EXPECT_TRUE(existed);
    ASSERT_TRUE(ShiftCorners(app_, back));
    EXPECT_EQ(FaceCorners(model, back), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(FindReverseFace(model, f), back); // still the same ring
    EXPECT_EQ(DeleteFace(app_, back), 1);       // the last row: the new last row
    EXPECT_EQ(DeleteFace(app_, f), 0);
    EXPECT_EQ(FaceGroupOfRow(model, 0), 0);
    EXPECT_EQ(FaceCorners(model, 0), (std::vector<int>{4, 3, 2}));
    (void)other;
    EXPECT_EQ(FaceGroupOfRow(model, -1), -1);
    EXPECT_EQ(FaceRowOfGroup(model, -1), -1);
    while (app_.undo.current > 1)
        ASSERT_TRUE(app_.undo.Undo());
    ExpectUndoRestores(before);
}

// A model file holds 250 textures: with every object texture slot taken, the drawing's region is one too
// many, so the first face to be textured from a view is refused with the count and the most.
TEST_F(FaceOpsTest, TheDrawingTakesATextureOfTheModelFileToo) {
    Points(5);
    const int f = AddFace(model, {0, 1, 2});
    const int other = AddFace(model, {2, 3, 4}, 1, GROUP_THICK_FACE);
    model.textureCount = MODEL_MAX_TEXTURES;
    FacePageState page;
    app_.undo.Reset();
    EXPECT_TRUE(SetFrontTexture(app_, f, 7, page)) << "an object texture takes no texture more";
    EXPECT_FALSE(SetFrontTexture(app_, f, VIEW_TOP, page));
    EXPECT_EQ(model.groups[f].g.f.texture, 7);
    ASSERT_EQ(services_.ids, std::vector<int>{mtext::MainTextureNoRoom});
    EXPECT_EQ(services_.texts.back(),
              "Mit der Mehrseitenansicht hielte das Modell 251 Texturen; eine Modelldatei "
              "kann höchstens 250 halten.\r\nNehmen Sie zuerst eine Objekttextur von "
              "allen Flächen, die sie tragen.");
    ASSERT_TRUE(SetFrontTexture(app_, other, 3, page));
    EXPECT_FALSE(SetBackTexture(app_, other, VIEW_TOP, page));
    // With one slot free, or a face already textured from a view, the drawing has its texture.
    model.textureCount = MODEL_MAX_TEXTURES - 1;
    EXPECT_TRUE(SetFrontTexture(app_, f, VIEW_TOP, page));
    model.textureCount = MODEL_MAX_TEXTURES;
    EXPECT_TRUE(SetBackTexture(app_, other, VIEW_TOP, page));
}

} // namespace
