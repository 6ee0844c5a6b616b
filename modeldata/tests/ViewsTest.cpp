#include "modeldata/Views.h"
#include "ModelTestSupport.h"
#include "ViewsTestSupport.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ProjectFile.h"

namespace {

class ViewsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_ = NewModel();
        SetServices(&services_);
    }
    void TearDown() override { SetServices(nullptr); }
    std::unique_ptr<ModelRecord> m_;
    RecordingServices services_;
    int flags_ = 0;
};

TEST_F(ViewsTest, AddingViews) {
    CViews views(*m_, &flags_);
    // A further side view without any side view gets number 1.
    ViewRecord* f1 = views.AddView(VIEW_FURTHER_SIDE);
    EXPECT_EQ(f1->code, 0x1601);
    EXPECT_EQ(f1->name, "Seitenansicht (1)");
    // A side view in slot 1 has Y underived; the same view in slot 0 would have it placed.
    ViewRecord* right = views.AddView(VIEW_RIGHT);
    EXPECT_EQ(views.SlotOf(right), 1);
    EXPECT_EQ(right->cal.axes[Y_AXE].state, 1);
    EXPECT_EQ(right->cal.axes[Z_AXE].state, 3);
    EXPECT_EQ(right->textureColour, 1);
    EXPECT_EQ(views.dim.slot, 1); // a helicopter's side view carries the dimension
    EXPECT_EQ(flags_, VIEWS_COORDS | VIEWS_DIMENSION);
    EXPECT_EQ(views.AddView(VIEW_FURTHER_SIDE)->code, 0x1602);
    EXPECT_EQ(views.AddView(VIEW_FURTHER_SIDE)->code, 0x1603);
    // With 1, 2 and 3 in use and the main view gone, the next number is 4.
    views.DeleteView(right);
    EXPECT_EQ(views.dim.slot, -1);
    EXPECT_EQ(views.AddView(VIEW_FURTHER_SIDE)->code, 0x1604);
    views.DeleteView(f1);
    // The side view now lands in slot 0 and gets both axes placed and the default dimension.
    views.dim.x1 = 0.3;
    ViewRecord* left = views.AddView(VIEW_LEFT);
    EXPECT_EQ(views.SlotOf(left), 0);
    EXPECT_EQ(left->cal.axes[Y_AXE].state, 3);
    EXPECT_EQ(views.dim.slot, 0);
    EXPECT_EQ(views.dim.x1, 0.1);
}

TEST_F(ViewsTest, ThirtySecondViewIsRefused) {
    CViews views(*m_, &flags_);
    for (int i = 0; i < VIEW_SLOT_COUNT; ++i)
        ASSERT_NE(views.AddView(VIEW_FURTHER_TOP), nullptr);
    EXPECT_EQ(views.AddView(VIEW_TOP), nullptr);
    ASSERT_EQ(services_.ids.size(), 1u);
    EXPECT_EQ(services_.ids[0], 61489);
    EXPECT_EQ(views.CountDefined(), VIEW_SLOT_COUNT);
}

TEST_F(ViewsTest, NamesAndLookups) {
    CViews views(*m_, &flags_);
    EXPECT_EQ(views.GetViewName(0x1602), "Seitenansicht (2)");
    EXPECT_EQ(views.GetViewName(0x1503), "Drauf-/Druntersicht (3)");
    EXPECT_EQ(views.GetViewName(0), "keine");
    EXPECT_EQ(views.GetViewName(7), "Objekttextur");
    EXPECT_EQ(views.GetViewName(0x0700), "Unbekannte Ansicht");
    EXPECT_EQ(views.GetViewName(VIEW_FRONT), "Frontansicht");
    ViewRecord* f = views.AddView(VIEW_FURTHER_SIDE);
    views.AddView(VIEW_FURTHER_SIDE)->SetName("Rumpf hinten");
    EXPECT_EQ(views.GetViewName(0x1602), "Rumpf hinten");
    EXPECT_EQ(views.FindViewByName("Rumpf hinten"), 0x1602);
    EXPECT_EQ(views.FindViewByName("rumpf hinten"), 0);
    EXPECT_EQ(views.FindView(0x1601), f);
    views[5].code = 200; // not a view: codes below 256 are never found
    EXPECT_EQ(views.FindView(200), nullptr);
}

// A view read with the built-in name of its code in one of the editor's languages is shown with that of
// the language in force; a name the user gave stays.
TEST_F(ViewsTest, ViewsReadAreNamedInTheLanguageInForce) {
    const ViewNameTexts english = {{61449, "Left side view"}, {61490, "Top view"}, {61495, "Side view (%d)"}};
    CViews views(*m_, &flags_);
    views.languageNames = {{}, english};
    for (int code : {VIEW_LEFT, VIEW_TOP, VIEW_FURTHER_SIDE, VIEW_FURTHER_SIDE})
        views.AddView(code)->rect = {0, 0, 10, 10};
    views[3].SetName("Rumpf hinten");
    ProjectData d;
    views.StoreTo(d);
    services_.strings.insert(english.begin(), english.end());
    ASSERT_TRUE(views.LoadFrom(d, nullptr));
    const auto names = [&] {
        return std::vector<std::string>{views[0].name, views[1].name, views[2].name, views[3].name};
    };
    EXPECT_EQ(names(),
              (std::vector<std::string>{"Left side view", "Top view", "Side view (2)", "Rumpf hinten"}));
    views.StoreTo(d);
    services_.strings.clear();
    ASSERT_TRUE(views.LoadFrom(d, nullptr));
    EXPECT_EQ(names(), (std::vector<std::string>{"Seitenansicht links", "Draufsicht", "Seitenansicht (2)",
                                                 "Rumpf hinten"}));
    // Without the other language's names a name is kept as it was read.
    views.StoreTo(d);
    services_.strings.insert(english.begin(), english.end());
    views.languageNames = {english};
    ASSERT_TRUE(views.LoadFrom(d, nullptr));
    EXPECT_EQ(views[0].name, "Seitenansicht links");
}

TEST_F(ViewsTest, DefaultCalibrations) {
    struct Case {
        int code;
        double x, y, z;
        int sx, sy, sz;
    } cases[] = {
        {VIEW_BACK, kViewPi, kViewHalfPi, 8, 1, 3, 0}, {VIEW_FRONT, 0, kViewHalfPi, 8, 1, 3, 0},
        {VIEW_RIGHT, 8, kViewHalfPi, 0, 0, 1, 3},      {VIEW_LEFT, 8, kViewHalfPi, kViewPi, 0, 1, 3},
        {VIEW_TOP, kViewPi, 8, kViewHalfPi, 1, 0, 3},  {VIEW_BOTTOM, 0, 8, kViewHalfPi, 1, 0, 3},
        {VIEW_FURTHER_SIDE, 8, 8, 8, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const ViewCalibration cal = CViews::GetDefaultCalibration(c.code);
        EXPECT_EQ(cal.originX, 0.5);
        EXPECT_EQ(cal.axes[0].angle, c.x) << std::hex << c.code;
        EXPECT_EQ(cal.axes[1].angle, c.y) << std::hex << c.code;
        EXPECT_EQ(cal.axes[2].angle, c.z) << std::hex << c.code;
        EXPECT_EQ(cal.axes[0].state, c.sx) << std::hex << c.code;
        EXPECT_EQ(cal.axes[1].state, c.sy) << std::hex << c.code;
        EXPECT_EQ(cal.axes[2].state, c.sz) << std::hex << c.code;
    }
}

// Removing a view's textures cuts only the face's own lists from the pool.
TEST_F(ViewsTest, DeletingATexturingViewKeepsOtherPoolEntries) {
    CViews views(*m_, &flags_);
    ViewRecord* top = views.AddView(VIEW_TOP);
    for (int i = 0; i < 6; ++i)
        AddPoint(*m_, float(i), 0, 0);
    const int thin = AddFace(*m_, {0, 1, 2});
    SetFaceTexture(*m_, thin, VIEW_TOP, {1, 2, 3}, {4, 5, 6});
    const int thick = AddFace(*m_, {3, 4, 5}, 1, GROUP_THICK_FACE);
    const int other = AddFace(*m_, {0, 2, 4});
    const int wheel = AddWheel(*m_, 1);
    m_->groups[wheel].g.w.texture = VIEW_TOP;
    // The thick face: front from another view, back from the deleted one (lists at the pool's end).
    SetFaceTexture(*m_, thick, VIEW_LEFT, {7, 8, 9}, {10, 11, 12});
    ModelGroup& tg = m_->groups[thick];
    const int before = m_->pool.count;
    auto corners = [&](int g) {
        std::vector<int> c;
        for (int k = 0; k < GroupCornerCount(m_->groups[g]); ++k)
            c.push_back(GroupCorner(*m_, m_->groups[g], k));
        return c;
    };
    const auto otherCorners = corners(other), thickCorners = corners(thick);
    // Give the thick face a back texture block of its own (2 more lists).
    MoveGroupToPoolEnd(*m_, tg);
    for (int k = 0; k < 6; ++k)
        m_->pool.data[m_->pool.count++] = 100 + k;
    tg.g.b.backTexture = VIEW_TOP;
    const int wheelBlock = m_->groups[wheel].g.w.block.Index();
    const std::vector<int> wheelData(m_->pool.data + wheelBlock, m_->pool.data + wheelBlock + 10);
    views.DeleteView(top);
    EXPECT_EQ(m_->groups[thin].g.f.texture, 0);
    EXPECT_FALSE(m_->groups[thin].g.f.tu.IsSet());
    EXPECT_EQ(m_->groups[thick].g.b.backTexture, 0);
    EXPECT_EQ(m_->groups[thick].g.b.frontTexture, VIEW_LEFT);
    EXPECT_EQ(m_->groups[wheel].g.w.texture, 0);
    EXPECT_EQ(m_->pool.count, before + 6 - 6 - 6); // the thin face's and the back's two lists
    EXPECT_EQ(corners(other), otherCorners);
    EXPECT_EQ(corners(thick), thickCorners);
    const int nb = m_->groups[wheel].g.w.block.Index();
    EXPECT_EQ(std::vector<int>(m_->pool.data + nb, m_->pool.data + nb + 10), wheelData);
    EXPECT_EQ(m_->pool.data[m_->groups[thick].g.b.tu.Index()], 9); // front u kept (stored last first)
}

TEST_F(ViewsTest, DeleteAllViewsAlsoDeletesViewsWithoutWindow) {
    CViews views(*m_, &flags_);
    SyntheticViews synth;
    synth.Build(views, true);
    views.AddView(VIEW_FURTHER_TOP); // being defined: no window yet
    views.DeleteAllViews();
    EXPECT_EQ(views.CountDefined(), 0);
    for (auto& w : synth.windows)
        EXPECT_EQ(w->closes, 1);
    EXPECT_EQ(views.dim.slot, -1);
}

TEST_F(ViewsTest, IsolinePairs) {
    m_->modelType = 1;
    CViews views(*m_, &flags_);
    ViewRecord* top = views.AddView(VIEW_TOP);
    ViewRecord* side = views.AddView(VIEW_LEFT);
    FakeViewWindow wt(views, 0), ws(views, 1);
    top->window = &wt;
    side->window = &ws;
    top->rect = side->rect = {0, 0, 100, 100};
    wt.active = true;
    EXPECT_FALSE(views.CanInsertIsoLine(X_AXE)); // the side view does not show X
    EXPECT_TRUE(views.CanInsertIsoLine(Z_AXE));
    ASSERT_EQ(views.InsertIsoLinePair(Z_AXE), InsertResult::Inserted);
    EXPECT_EQ(top->isoLines[0].partnerSlot, 1);
    EXPECT_EQ(side->isoLines[0].partnerIndex, 0);
    EXPECT_EQ(top->selectedIsoLine, 0);
    EXPECT_EQ(side->selectedIsoLine, 0);
    EXPECT_TRUE(flags_ & VIEWS_ISOLINES);
    // Across Z at pi/2 the line runs horizontally; the first lies 0.4 before the centre.
    EXPECT_DOUBLE_EQ(top->isoLines[0].angle, kViewPi);
    EXPECT_NEAR(top->isoLines[0].y, 0.5 - 0.4 * std::cos(kViewPi), 1e-9);
    // Fill the side view: the next pair is refused whole and the top view gains nothing.
    for (int i = 1; i < VIEW_ISOLINES; ++i)
        side->isoLines[i] = {0, Z_AXE, 0.5, 0.5, 0, 0, 0, 0, 0, 0, i, 0};
    const int before = views.CountIsoLines(0);
    EXPECT_EQ(views.InsertIsoLinePair(Z_AXE), InsertResult::Full);
    EXPECT_EQ(views.CountIsoLines(0), before);
    EXPECT_EQ(services_.ids.back(), 61425);
    // Deleting one end frees its partner.
    views.DeleteIsoLine(1, 0);
    EXPECT_FALSE(top->isoLines[0].InUse());
    EXPECT_EQ(top->selectedIsoLine, -1);
    // Deleting a view deletes its marks and their partners.
    side->isoLines[1].partnerSlot = -1;
    ASSERT_EQ(views.InsertIsoLinePair(Z_AXE), InsertResult::Inserted);
    views.DeleteView(side);
    EXPECT_EQ(views.CountIsoLines(0), 0);
}

TEST_F(ViewsTest, IsopointPairs) {
    CViews views(*m_, &flags_);
    ViewRecord* top = views.AddView(VIEW_TOP);
    ViewRecord* further = views.AddView(VIEW_FURTHER_TOP);
    FakeViewWindow wt(views, 0), wf(views, 1);
    top->window = &wt;
    further->window = &wf;
    top->rect = further->rect = {0, 0, 100, 100};
    EXPECT_EQ(views.InsertIsoPointPair(), InsertResult::NoViews); // no active further view
    wf.active = true;
    ASSERT_EQ(views.InsertIsoPointPair(), InsertResult::Inserted);
    // No point selected: both on the pictures' diagonals.
    EXPECT_NEAR(top->isoPoints[0].x, 0.1, 1e-12);
    EXPECT_NEAR(further->isoPoints[0].y, 0.1, 1e-12);
    EXPECT_EQ(top->isoPoints[0].partnerSlot, 1);
    EXPECT_EQ(further->isoPoints[0].partnerIndex, 0);
    EXPECT_EQ(top->selectedIsoPoint, 0);
    for (int i = 1; i < VIEW_ISOPOINTS; ++i)
        top->isoPoints[i] = {0.5, 0.5, 0, 0, 0, 1};
    EXPECT_EQ(views.InsertIsoPointPair(), InsertResult::Full);
    EXPECT_EQ(views.CountIsoPoints(1), 1);
    EXPECT_EQ(services_.ids.back(), 61444);
}

} // namespace
