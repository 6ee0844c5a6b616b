// Randomly damaged model and project files: every one is read or refused, never a crash or a
// read outside the tables (the sanitizers watch).
#include <random>

#include "ModelTestSupport.h"
#include "modeldata/EditorProject.h"
#include "modeldata/ModFile.h"
#include "modeldata/ProjectFile.h"

namespace {

// An empty subclass, so both tests share ModelFolderTest's file helpers such as WriteText under
// one suite name.
class DamagedFilesTest : public ModelFolderTest {};

// One textured face, a thick face, a wheel on point 5, a tube, a cylinder, one rounding pair and
// one texture. Damage can then land in every kind of record the readers handle.
std::unique_ptr<ModelRecord> SmallModel() {
    auto m = NewModel();
    for (int i = 0; i < 6; ++i)
        AddPoint(*m, 0.1f * i, 0.2f * (i % 3), -0.1f * i, i == 5 ? 32 : 0, i == 5 ? 0 : REF_NONE);
    int f = AddFace(*m, {0, 1, 2});
    SetFaceTexture(*m, f, 1, {0, 50, 100}, {0, 50, 100});
    AddFace(*m, {1, 2, 3, 4}, 1, GROUP_THICK_FACE);
    AddWheel(*m, 5);
    AddTube(*m, {0, 2, 4});
    AddCylinder(*m, 1, 3);
    m->rounding[0] = {1, 0};
    m->roundingCount = 1;
    m->textureCount = 1;
    m->textures[0] = {1, 0, 0, 0, 0, 2, 2, 2, 2, 0, nullptr};
    return m;
}

// Makes 1 to 4 edits: overwrite a byte, erase 1 to 8 bytes, insert a digit or separator, or cut
// the string at a position. The loop stops once the string is empty, since rng() % s.size() would
// then divide by zero.
void Damage(std::string& s, std::mt19937& rng) {
    std::uniform_int_distribution<int> kind(0, 3), byte(0, 255);
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && !s.empty(); ++e) {
        std::size_t at = rng() % s.size();
        switch (kind(rng)) {
        case 0:
            s[at] = static_cast<char>(byte(rng));
            break;
        case 1:
            s.erase(at, 1 + rng() % 8);
            break;
        case 2:
            // Only digits, signs and separators are inserted, so the damaged text still looks like
            // numbers and can reach deeper parts of the reader.
            s.insert(at, 1, "0123456789,-;. \n"[rng() % 16]);
            break;
        default:
            // `at` can be 0, which empties the string and ends the loop.
            s.resize(at);
            break;
        }
    }
}

// 300 damaged copies of a written .mod file, each read into a fresh model. The fixed seed 7 makes
// every round repeat exactly.
TEST_F(DamagedFilesTest, ModelText) {
    auto m = SmallModel();
    WriteText("TEX/TEX0.BMP", MakeBmp(2, 2));
    std::string good;
    ASSERT_TRUE(WriteModText(*m, "g.mod", "", good));
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        std::string bad = good;
        Damage(bad, rng);
        WriteText("bad.mod", bad);
        auto target = NewModel();
        int result = ReadModFile(*target, "bad.mod");
        // Any negative result fails the test. The consistency check below runs only when the read
        // reports 0.
        ASSERT_GE(result, 0);
        if (result == 0) {
            // What was read must hold together: every corner names a point.
            for (int g = 0; g < target->groupCount; ++g) {
                const ModelGroup& gr = target->groups[g];
                if (gr.GroupType != GROUP_FACE && gr.GroupType != GROUP_THICK_FACE) continue;
                for (int k = 0; k < gr.g.f.count; ++k)
                    ASSERT_LT(target->pool.data[gr.g.f.corners.Index() + k], target->pointCount);
            }
        }
    }
}

// The bytes before modelStart are copied unchanged into every file and only the model part is
// damaged, so each round exercises the model reader. The fixed seed 11 makes the rounds repeat.
TEST_F(DamagedFilesTest, Project) {
    auto m = SmallModel();
    ProjectData d;
    std::vector<std::uint8_t> good;
    ASSERT_TRUE(SerializeProject(*m, d, {MakeBmp(2, 2)}, good, nullptr));
    // Damage only the part after the view records, where the model lies.
    const std::size_t modelStart = 4 + 44 + 44 + 80 + 48 + 48 + 4 + 31 * 6016;
    std::string tail(good.begin() + modelStart, good.end());
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        std::string bad = tail;
        Damage(bad, rng);
        std::vector<std::uint8_t> file(good.begin(), good.begin() + modelStart);
        file.insert(file.end(), bad.begin(), bad.end());
        auto target = NewModel();
        ProjectData td;
        std::vector<std::string> tex;
        // A refused file passes as it is; only projects that ParseProject accepts are checked.
        if (!ParseProject(file, *target, td, tex, nullptr)) continue;
        for (int g = 0; g < target->groupCount; ++g) {
            const ModelGroup& gr = target->groups[g];
            if (gr.GroupType == GROUP_FACE || gr.GroupType == GROUP_THICK_FACE) {
                // Unlike the text test, this checks that each face's corner range lies inside the
                // filled pool, not that each corner names a point.
                ASSERT_LE(gr.g.f.corners.Index() + gr.g.f.count, target->pool.count);
            }
        }
    }
}

} // namespace
