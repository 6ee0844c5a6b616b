/*
 * Tests that a view record turns into a fixed-size byte image and back, that names are cut to
 * their field, and that bad records are refused by the checks and the project reader. It also
 * tests how loading a project drops, cuts or keeps each view. The layout test stores one record
 * into a buffer pre-filled with 0xEE and reads values back at fixed offsets. The validation tests
 * start from a linked pair that passes and spoil one field per case. The project tests write and
 * read real project files through the fixture's model and folder, or load images through
 * CViews::LoadFrom.
 */
#include <cmath>
#include <cstring>
#include <functional>

#include "ModelTestSupport.h"
#include "modeldata/EditorProject.h"
#include "modeldata/ProjectFile.h"
#include "modeldata/ViewRecord.h"
#include "platform/base/BinaryIO.h"

namespace {

using platform::LoadU32;

// Builds the 64-bit pattern from p[7] down to p[0], so p[0] ends up in the lowest byte
// (little-endian). memcpy then reinterprets the bits as a double. For example, bytes 00 00 00 00
// 00 00 F0 3F give 0x3FF0000000000000, which is 1.0.
double LoadF64(const std::uint8_t* p) {
    std::uint64_t bits = 0;
    for (int k = 7; k >= 0; --k)
        bits = bits << 8 | p[k];
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// Two linked views, as a project holds them.
void LinkedPair(std::vector<ViewRecord>& v) {
    // Every slot is reset to a default record, so only slots 0 and 1 are defined and all the
    // others are free.
    v.assign(VIEW_SLOT_COUNT, ViewRecord{});
    v[0].code = VIEW_TOP;
    v[0].rect = {0, 0, 400, 200};
    v[0].name = "Draufsicht";
    v[1].code = VIEW_LEFT;
    v[1].rect = {0, 200, 300, 400};
    v[1].name = "Seitenansicht links";
    // The last two values are the partner index and then the partner slot. View 0's isoline 3
    // names slot 1, index 7, and that isoline names slot 0, index 3, so the link runs both ways.
    // The isopoints below pair the same way (slot 0 index 5 with slot 1 index 0).
    v[0].isoLines[3] = {kViewPi, Z_AXE, 0.5, 0.3, 1, 2, 3, 4, 5, 6, 7, 1};
    v[1].isoLines[7] = {kViewHalfPi, Z_AXE, 0.2, 0.5, 0, 0, 0, 0, 0, 0, 3, 0};
    v[0].isoPoints[5] = {0.1, 0.2, 8, 9, 0, 1};
    v[1].isoPoints[0] = {0.3, 0.4, 0, 0, 5, 0};
}

TEST(ViewRecordTest, ByteLayout) {
    std::vector<ViewRecord> v;
    LinkedPair(v);
    ViewRecord& r = v[0];
    // A non-null pointer that cannot be dereferenced; the first four bytes must still come out
    // zero.
    r.window = reinterpret_cast<ViewWindow*>(0x1234);
    r.cal.originX = 0.25;
    r.cal.originY = 0.75;
    r.cal.clientX = 11;
    r.cal.axes[2] = {kViewHalfPi, 1, 2, 3, 4, 3};
    r.selectedIsoLine = 3;
    r.selectedIsoPoint = 5;
    r.textureColour = 7;
    // Pre-filled with 0xEE so that any byte the store fails to write shows up in the checks below.
    std::vector<std::uint8_t> b(VIEW_IMAGE_SIZE, 0xEE);
    StoreViewRecord(r, b.data());
    EXPECT_EQ(LoadU32(&b[0]), 0u); // the run-time pointer is not stored
    // The code sits at offset 4. The rectangle occupies offsets 8 to 23, so right is at 16 and
    // bottom at 20.
    EXPECT_EQ(LoadU32(&b[4]), 0x0D00u);
    EXPECT_EQ(LoadU32(&b[16]), 400u);
    EXPECT_EQ(LoadU32(&b[20]), 200u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[24])), "Draufsicht");
    // The name field spans offsets 24 to 103, 80 bytes in all, and its last byte is the
    // terminator.
    EXPECT_EQ(b[103], 0);
    EXPECT_EQ(LoadF64(&b[104]), 0.25);
    EXPECT_EQ(LoadF64(&b[112]), 0.75);
    EXPECT_EQ(LoadU32(&b[120]), 11u);
    // The calibration starts at 104. Its axes start at 128 and are 32 bytes each, so the Z axis
    // lies at 128 + 2 * 32 = 192 = 104 + 88, with its state 24 bytes in.
    EXPECT_EQ(LoadF64(&b[104 + 88]), kViewHalfPi); // Z axis angle
    EXPECT_EQ(LoadU32(&b[104 + 88 + 24]), 3u);     // its state
    const std::size_t line3 = 224 + 3 * 64;
    EXPECT_EQ(LoadF64(&b[line3]), kViewPi);
    EXPECT_EQ(LoadU32(&b[line3 + 8]), 2u);
    EXPECT_EQ(LoadF64(&b[line3 + 24]), 0.3);
    EXPECT_EQ(LoadU32(&b[line3 + 56]), 7u);
    EXPECT_EQ(LoadU32(&b[line3 + 60]), 1u);
    EXPECT_EQ(LoadU32(&b[224 + 64 + 60]), 0xFFFFFFFFu); // a free isoline
    // 224 + 30 * 64 = 2144, which lies just past the thirty isolines, where the selected isoline
    // is stored.
    EXPECT_EQ(LoadU32(&b[2144]), 3u);
    // Isopoints start at 2152 and are 32 bytes each, so point 5 is at 2312.
    const std::size_t point5 = 2152 + 5 * 32;
    EXPECT_EQ(LoadF64(&b[point5 + 8]), 0.2);
    EXPECT_EQ(LoadU32(&b[point5 + 16]), 8u);
    EXPECT_EQ(LoadU32(&b[point5 + 28]), 1u);
    // 2152 + 120 * 32 = 5992, which lies just past the 120 isopoints, where the selected isopoint
    // and then the texture colour are stored.
    EXPECT_EQ(LoadU32(&b[5992]), 5u);
    EXPECT_EQ(LoadU32(&b[5996]), 7u);
    // The store must write zeros over the rest of the image rather than leave the 0xEE fill.
    for (int k = 6000; k < VIEW_IMAGE_SIZE; ++k)
        EXPECT_EQ(b[k], 0) << k;

    // Storing what was loaded must reproduce every byte, so the load reads every field the store
    // writes. Only the window pointer comes back null.
    ViewRecord back;
    LoadViewRecord(b.data(), back);
    std::vector<std::uint8_t> again(VIEW_IMAGE_SIZE);
    StoreViewRecord(back, again.data());
    EXPECT_EQ(again, b);
    EXPECT_EQ(back.window, nullptr);

    // After the four doubles (32 bytes), the integer fields follow at offsets 32 to 48, four bytes
    // apart.
    ViewDimension d{0.1, 0.4, 0.9, 0.4, 1, 2, 3, 4, 5};
    std::uint8_t head[VIEW_HEAD_IMAGE_SIZE];
    StoreViewDimension(d, head);
    EXPECT_EQ(LoadF64(head + 16), 0.9);
    EXPECT_EQ(LoadU32(head + 44), 4u);
    EXPECT_EQ(LoadU32(head + 48), 5u);
}

TEST(ViewRecordTest, NamesAreBoundedToTheField) {
    ViewRecord r;
    // 80 characters are cut to 79, which leaves room for the terminator in the 80-byte field.
    r.SetName(std::string(80, 'a'));
    EXPECT_EQ(r.name.size(), 79u);
    // Each of ä and ö counts as one file byte, so 78 + 2 = 80 is one too many. The cut keeps ä and
    // drops ö.
    r.SetName(std::string(78, 'a') + "äö"); // two bytes each in UTF-8, one in the file
    EXPECT_EQ(r.name, std::string(78, 'a') + "ä");
    std::vector<std::uint8_t> b(VIEW_IMAGE_SIZE);
    // Assigning directly bypasses SetName, so the store itself must bound the name.
    r.name = std::string(200, 'b'); // even unbounded, the field keeps its terminator
    StoreViewRecord(r, b.data());
    EXPECT_EQ(b[24 + 79], 0);
    // Offset 104 is the first byte of the calibration, which an overlong name must not overwrite.
    EXPECT_EQ(b[24 + 80], 0); // the calibration starts untouched
}

// Hostile records: each is refused by the check and by the project reader, which changes nothing.
TEST(ViewRecordTest, BadRecordsAreRefused) {
    // Each case spoils exactly one field of a copy of a good pair. Since the baseline passes,
    // every refusal is caused by that one field.
    struct Case {
        const char* what;
        std::function<void(std::vector<ViewRecord>&, ViewDimension&)> spoil;
    } cases[] = {
        {"unknown code", [](auto& v, auto&) { v[0].code = 0x0102; }},
        {"code above 16 bits", [](auto& v, auto&) { v[0].code = 0x10D00; }},
        {"further view number 0", [](auto& v, auto&) { v[1].code = 0x1600; }},
        {"negative rectangle", [](auto& v, auto&) { v[0].rect.left = -5; }},
        {"huge rectangle", [](auto& v, auto&) { v[0].rect.bottom = 1 << 30; }},
        {"origin not a number", [](auto& v, auto&) { v[0].cal.originX = std::nan(""); }},
        {"axis state 4", [](auto& v, auto&) { v[0].cal.axes[0].state = 4; }},
        {"axis angle infinite", [](auto& v, auto&) { v[0].cal.axes[1].angle = INFINITY; }},
        {"derived axis without shared axis", [](auto& v, auto&) { v[1].cal.axes[0].state = 1; }},
        {"selected isoline 30", [](auto& v, auto&) { v[0].selectedIsoLine = 30; }},
        {"selected isopoint -2", [](auto& v, auto&) { v[0].selectedIsoPoint = -2; }},
        {"texture colour 300", [](auto& v, auto&) { v[0].textureColour = 300; }},
        {"isoline partner slot 31", [](auto& v, auto&) { v[0].isoLines[3].partnerSlot = 31; }},
        {"isoline partner slot -7", [](auto& v, auto&) { v[0].isoLines[3].partnerSlot = -7; }},
        {"isoline partner index 30", [](auto& v, auto&) { v[0].isoLines[3].partnerIndex = 30; }},
        {"isoline partner a free slot", [](auto& v, auto&) { v[0].isoLines[3].partnerSlot = 5; }},
        {"isoline linked to its own view", [](auto& v, auto&) { v[0].isoLines[3].partnerSlot = 0; }},
        {"isoline axis 3", [](auto& v, auto&) { v[0].isoLines[3].axis = v[1].isoLines[7].axis = 3; }},
        {"isoline link one way", [](auto& v, auto&) { v[1].isoLines[7].partnerIndex = 4; }},
        {"isopoint partner index 120", [](auto& v, auto&) { v[0].isoPoints[5].partnerIndex = 120; }},
        {"isopoint link one way", [](auto& v, auto&) { v[1].isoPoints[0].partnerSlot = -1; }},
        {"isopoint position infinite", [](auto& v, auto&) { v[1].isoPoints[0].x = -INFINITY; }},
        {"dimension slot 31", [](auto&, auto& d) { d.slot = 31; }},
        {"dimension end not a number", [](auto&, auto& d) { d.y2 = std::nan(""); }},
    };
    std::vector<ViewRecord> good;
    LinkedPair(good);
    ViewDimension goodDim;
    goodDim.slot = 0;
    std::string why;
    // The baseline must pass, otherwise the expected failures below would prove nothing.
    ASSERT_TRUE(ValidateViews(std::span<const ViewRecord, VIEW_SLOT_COUNT>(good.data(), VIEW_SLOT_COUNT),
                              goodDim, &why))
        << why;
    for (const Case& c : cases) {
        // A fresh copy per case, so spoiled fields never add up across cases.
        std::vector<ViewRecord> v = good;
        ViewDimension d = goodDim;
        c.spoil(v, d);
        EXPECT_FALSE(
            ValidateViews(std::span<const ViewRecord, VIEW_SLOT_COUNT>(v.data(), VIEW_SLOT_COUNT), d, &why))
            << c.what;
    }
    // A name field without its terminating zero.
    std::vector<std::uint8_t> images(VIEW_SLOT_COUNT * VIEW_IMAGE_SIZE);
    // Each slot's image lies VIEW_IMAGE_SIZE bytes after the previous one, the same stride the
    // checker walks.
    for (int s = 0; s < VIEW_SLOT_COUNT; ++s)
        StoreViewRecord(good[s], images.data() + s * VIEW_IMAGE_SIZE);
    std::uint8_t head[VIEW_HEAD_IMAGE_SIZE];
    StoreViewDimension(goodDim, head);
    EXPECT_TRUE(ValidateViewImages(images, head, &why)) << why;
    // Overwrites view 0's whole name field, including byte 103, so no terminator remains.
    std::memset(images.data() + 24, 'x', VIEW_NAME_FIELD);
    EXPECT_FALSE(ValidateViewImages(images, head, &why));
    // A free slot may hold anything; a dimension naming a free slot means none.
    std::vector<ViewRecord> free = good;
    // Slot 9 is free, so its nonsensical partner slot is not checked.
    free[9].isoLines[0].partnerSlot = 1000;
    ViewDimension none = goodDim;
    none.slot = 12;
    EXPECT_TRUE(ValidateViews(std::span<const ViewRecord, VIEW_SLOT_COUNT>(free.data(), VIEW_SLOT_COUNT),
                              none, &why));
}

// The fixture supplies the model and the ReadText and WriteText folder helpers used below.
class ViewProjectTest : public ModelFolderTest {};

TEST_F(ViewProjectTest, ProjectRoundTripAndHostileProject) {
    EditorProject app;
    ClearModel(model);
    model.modelType = 1;
    ViewRecord* top = app.m_Views.AddView(VIEW_TOP);
    top->rect = {0, 0, 400, 200};
    ViewRecord* side = app.m_Views.AddView(VIEW_LEFT);
    side->rect = {0, 200, 300, 400};
    app.m_Views.dim.x2 = 0.8;
    ASSERT_TRUE(app.WriteProject("p.mop"));
    std::string bytes = ReadText("p.mop");

    EditorProject back;
    ASSERT_TRUE(back.ReadProject("p.mop"));
    EXPECT_EQ(back.m_Views[0].code, VIEW_TOP);
    // This name was never set: AddView gave it the built-in name of its code.
    EXPECT_EQ(back.m_Views[1].name, "Seitenansicht links");
    EXPECT_EQ(back.m_Views[1].rect.bottom, 400);
    EXPECT_EQ(back.m_Views.dim.slot, 0);
    EXPECT_EQ(back.m_Views.dim.x2, 0.8);

    // The second view's first isoline names slot 40: the project is refused and nothing changes.
    const std::size_t views = 4 + 44 + 44 + 80 + 48 + 48 + 4;
    std::string bad = bytes;
    // The second view starts one image after the first. Its isoline 0 lies at +224, and the
    // partner slot within it at +60.
    const std::size_t at = views + VIEW_IMAGE_SIZE + 224 + 60;
    // Writes 40 as a little-endian 32-bit value.
    bad[at] = 40;
    bad[at + 1] = bad[at + 2] = bad[at + 3] = 0;
    WriteText("bad.mop", bad);
    EXPECT_FALSE(back.ReadProject("bad.mop"));
    // The refused read leaves the previously read project exactly as it was, so isoline 0 is still
    // free and view 1 is still the left view.
    EXPECT_EQ(back.m_Views[1].isoLines[0].partnerSlot, -1);
    EXPECT_EQ(back.m_Views[1].code, VIEW_LEFT);
}

// Earlier versions saved a view being defined with an empty rectangle (armed, or drawn along one
// row): the project is read, and such a view is left out with everything that refers to it.
TEST_F(ViewProjectTest, AViewWithoutAreaIsLeftOutAndTheProjectRead) {
    // The three cases are no size at all, zero height (top and bottom both 300) and zero width
    // (left and right both 80).
    for (const ViewRect empty :
         {ViewRect{0, 0, 0, 0}, ViewRect{60, 300, 250, 300}, ViewRect{80, 10, 80, 90}}) {
        SCOPED_TRACE(std::to_string(empty.left) + "," + std::to_string(empty.top) + "," +
                     std::to_string(empty.right) + "," + std::to_string(empty.bottom));
        std::vector<ViewRecord> v;
        LinkedPair(v);
        // View 0's isoline 3 and isopoint 5, its selection and the dimension all refer to slot 1.
        // Each of them must go along with the view.
        v[1].rect = empty;
        v[0].selectedIsoLine = 3;
        ViewDimension dim;
        dim.slot = 1;
        ProjectData d;
        for (int s = 0; s < VIEW_SLOT_COUNT; ++s)
            StoreViewRecord(v[s], d.View(s));
        StoreViewDimension(dim, d.viewsHead);
        std::string why;
        // The image check accepts an empty rectangle; dropping the view happens only in LoadFrom.
        EXPECT_TRUE(ValidateViewImages(d.views, d.viewsHead, &why)) << why;
        ClearModel(model);
        CViews views(model);
        // LoadFrom must refill the records in place, so pointers held into them stay valid.
        ViewRecord* held = &views[0];
        ASSERT_TRUE(views.LoadFrom(d, &why)) << why;
        EXPECT_EQ(&views[0], held) << "the records moved";
        EXPECT_EQ(views[0].code, VIEW_TOP);
        EXPECT_FALSE(views[1].Defined());
        EXPECT_EQ(views.CountDefined(), 1);
        EXPECT_FALSE(views[0].isoLines[3].InUse());
        EXPECT_FALSE(views[0].isoPoints[5].InUse());
        EXPECT_EQ(views[0].selectedIsoLine, -1);
        EXPECT_EQ(views.dim.slot, -1);
    }
    // A rectangle outside any bitmap is still refused.
    std::vector<ViewRecord> v;
    LinkedPair(v);
    // A negative left edge is refused outright instead of being treated as an empty view.
    v[1].rect = {-5, 0, 0, 0};
    ViewDimension dim;
    std::string why;
    EXPECT_FALSE(
        ValidateViews(std::span<const ViewRecord, VIEW_SLOT_COUNT>(v.data(), VIEW_SLOT_COUNT), dim, &why));
}

// The views lie on their drawing: a rectangle reaching out of it is cut to it, one left without area
// is left out with what refers to it, and without a drawing the rectangles stay as stored.
TEST_F(ViewProjectTest, RectanglesAreCutToTheDrawing) {
    // The table covers each case. With a 600 x 400 drawing, a rectangle is clipped to it. A view
    // whose left edge is at or beyond the width is left without area and dropped. A hook that
    // reports no drawing keeps the rectangle as stored.
    struct Case {
        const char* what;
        ViewRect stored;
        bool drawing;
        bool kept;
        ViewRect read;
    } cases[] = {
        {"within", {100, 50, 500, 300}, true, true, {100, 50, 500, 300}},
        {"the whole range", {0, 0, 65536, 65536}, true, true, {0, 0, 600, 400}},
        {"over the right edge", {300, 100, 900, 200}, true, true, {300, 100, 600, 200}},
        {"beyond the drawing", {7000, 7000, 8000, 8000}, true, false, {}},
        {"along the edge", {600, 0, 700, 400}, true, false, {}},
        {"no drawing", {0, 0, 65536, 65536}, false, true, {0, 0, 65536, 65536}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ViewRecord> v;
        LinkedPair(v);
        v[1].rect = c.stored;
        ViewDimension dim;
        dim.slot = 1;
        ProjectData d;
        for (int s = 0; s < VIEW_SLOT_COUNT; ++s)
            StoreViewRecord(v[s], d.View(s));
        StoreViewDimension(dim, d.viewsHead);
        ClearModel(model);
        CViews views(model);
        int asked = 0;
        // Reports a 600 x 400 drawing, and returns whether a drawing exists at all. The count
        // proves it is asked exactly once per load.
        views.hooks.drawing = [&](int& width, int& height) {
            ++asked;
            width = 600;
            height = 400;
            return c.drawing;
        };
        std::string why;
        std::vector<std::string> leftOut;
        ASSERT_TRUE(views.LoadFrom(d, &why, &leftOut)) << why;
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(views[1].Defined(), c.kept);
        // leftOut receives the name of each dropped view, and stays empty when every view is kept.
        EXPECT_EQ(leftOut, c.kept ? std::vector<std::string>{} : std::vector<std::string>{v[1].name})
            << "the view left out is not named";
        EXPECT_EQ(views[0].isoLines[3].InUse(), c.kept) << "a link to a view left out stays";
        EXPECT_EQ(views.dim.slot, c.kept ? 1 : -1);
        if (c.kept) {
            EXPECT_EQ(views[1].rect.left, c.read.left);
            EXPECT_EQ(views[1].rect.top, c.read.top);
            EXPECT_EQ(views[1].rect.right, c.read.right);
            EXPECT_EQ(views[1].rect.bottom, c.read.bottom);
        }
        // View 0 reaches right only to 400, inside 600, so it must come through unchanged in every
        // case.
        EXPECT_EQ(views[0].rect.right, 400) << "a view within the drawing changed";
    }
}

// A project read anew selects no point, in the views and on the point page alike.
TEST_F(ViewProjectTest, AProjectReadSelectsNoPoint) {
    EditorProject app;
    ClearModel(model);
    model.pointCount = 3;
    ViewRecord* top = app.m_Views.AddView(VIEW_TOP);
    top->rect = {0, 0, 400, 200};
    ASSERT_TRUE(app.WriteProject("p.mop"));
    // A point is selected after the write, so the test can show that the open clears it.
    app.m_Views.selectedPoint = 0;
    std::vector<int> pageSelected;
    app.m_Views.hooks.pointPageSelect = [&](int p) { pageSelected.push_back(p); };
    // Opening must reset the selection to -1 and pass the same -1 on to the point page hook.
    ASSERT_TRUE(app.OpenProject("p.mop"));
    EXPECT_EQ(app.m_Views.selectedPoint, -1);
    ASSERT_FALSE(pageSelected.empty()) << "the point page was not told";
    EXPECT_EQ(pageSelected.back(), -1);
}

} // namespace
