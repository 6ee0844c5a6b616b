// Dropping unused object textures and merging identical ones: the result equals that of the removal
// one slot at a time (kept here as the reference), and a rename that fails leaves everything as it was.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "ModelTestSupport.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/ModelTools.h"
#include "platform/base/Paths.h"

namespace fs = std::filesystem;

namespace {

// The removal as the editor made it before: each dropped slot moved every later record and copied
// every later TEX file one slot down.
void ReferenceRemove(ModelRecord& m, int t) {
    RemoveTextureSource(m, t + 1);
    auto lower = [t](std::int32_t& source) {
        if (source > t + 1 && !HasMainTexture(source)) --source;
    };
    for (int i = 0; i < m.groupCount; ++i) {
        ModelGroup& g = m.groups[i];
        if (g.GroupType == GROUP_FACE) {
            lower(g.g.f.texture);
        } else if (g.GroupType == GROUP_THICK_FACE) {
            lower(g.g.b.frontTexture);
            lower(g.g.b.backTexture);
        } else if (g.GroupType == GROUP_WHEEL) {
            lower(g.g.w.texture);
        }
    }
    for (int k = t; k + 1 < m.textureCount; ++k) {
        m.textures[k] = m.textures[k + 1];
        m.textureTimes[k] = m.textureTimes[k + 1];
        platform::CopyFileKeepTime(TexFileName(k + 1), TexFileName(k), false);
    }
    --m.textureCount;
    std::memset(static_cast<void*>(&m.textures[m.textureCount]), 0, sizeof(ModelTexture));
    m.textureTimes[m.textureCount] = 0;
    platform::DeleteFileAt(TexFileName(m.textureCount));
}

void ReferenceCompact(ModelRecord& m) {
    for (int t = 0; t < m.textureCount;)
        if (m.textures[t].inUse)
            ++t;
        else
            ReferenceRemove(m, t);
}

// The merge as it was: every pair of textures in use compared.
void ReferenceMerge(ModelRecord& m) {
    if (m.textureCount < 2) return;
    std::vector<ModelGroup> copy(m.groups, m.groups + m.groupCount);
    for (int i = 0; i + 1 < m.textureCount; ++i) {
        if (!m.textures[i].inUse) continue;
        for (int e = i + 1; e < m.textureCount; ++e) {
            if (!m.textures[e].inUse || !platform::FilesEqual(TexFileName(i), TexFileName(e))) continue;
            auto retarget = [&](std::int32_t& source, std::int32_t& inCopy) {
                if (source == e + 1) {
                    inCopy = i + 1;
                    source = -1;
                }
            };
            for (int g = 0; g < m.groupCount; ++g) {
                ModelGroup& mg = m.groups[g];
                ModelGroup& cg = copy[static_cast<std::size_t>(g)];
                if (mg.GroupType == GROUP_FACE) {
                    retarget(mg.g.f.texture, cg.g.f.texture);
                } else if (mg.GroupType == GROUP_THICK_FACE) {
                    retarget(mg.g.b.frontTexture, cg.g.b.frontTexture);
                    retarget(mg.g.b.backTexture, cg.g.b.backTexture);
                } else if (mg.GroupType == GROUP_WHEEL) {
                    retarget(mg.g.w.texture, cg.g.w.texture);
                }
            }
            m.textures[e].inUse = 0;
        }
    }
    if (!copy.empty())
        std::memcpy(static_cast<void*>(m.groups), copy.data(), sizeof(ModelGroup) * copy.size());
    ReferenceCompact(m);
}

struct TexFile {
    std::string bytes;
    fs::file_time_type time;
    bool operator==(const TexFile&) const = default;
};

struct Outcome {
    std::unique_ptr<ModelRecord> m;
    std::map<std::string, TexFile> files; // the TEX folder, by name
};

std::map<std::string, TexFile> TexFolder() {
    std::map<std::string, TexFile> files;
    for (const auto& e : fs::directory_iterator("TEX")) {
        std::string bytes;
        platform::ReadFileBytes("TEX\\" + e.path().filename().string(), bytes);
        files[e.path().filename().string()] = {bytes, fs::last_write_time(e.path())};
    }
    return files;
}

// What the process has written so far (its write calls), in bytes.
double BytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string key;
    double value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return 0;
}

class TextureCompactionTest : public ModelFolderTest {
  protected:
    void TearDown() override {
        SetTextureRenameForTests(nullptr);
        ModelFolderTest::TearDown();
    }

    // One texture per character of `uses`: F a face shows it, f a face shows it though it counts as
    // unused, T the front of a thick face whose back shows the next texture, W a wheel, x kept with
    // nothing on it, . unused. Equal letters of `contents` are equal files (an odd capital one pixel
    // wider; small letters differ only in their last byte). Beside them a face on the multi-view bitmap,
    // one past the last texture, a tube, a cylinder.
    static std::unique_ptr<ModelRecord> Build(std::string_view uses, std::string_view contents) {
        auto m = NewModel();
        const int a = AddPoint(*m, 0, 0, 0), b = AddPoint(*m, 1, 0, 0), c = AddPoint(*m, 0, 1, 0);
        const int n = static_cast<int>(uses.size());
        AddTube(*m, {a, b, c});
        platform::CreateFolder("TEX");
        for (int t = 0; t < n; ++t) {
            const char letter = contents[static_cast<std::size_t>(t)];
            std::string bmp = MakeBmp(4 + letter % 2, 4, static_cast<unsigned char>(letter));
            if (letter >= 'a') { // larger than a first piece of the comparison, alike up to the last byte
                bmp = MakeBmp(160, 160);
                bmp.back() = letter;
            }
            platform::WriteFileAtomic(TexFileName(t), bmp);
            platform::SetFileTimeSeconds(TexFileName(t), 1500000000 + t);
            m->textureTimes[t] = 1500000000 + t;
            m->textures[t] = {
                0, t % 2, t, 2 * t, 3 * t, 4, 4, 4, 4, static_cast<std::int32_t>(bmp.size()), nullptr};
            const char use = uses[static_cast<std::size_t>(t)];
            m->textures[t].inUse = use == '.' || use == 'f' ? 0 : 1;
            if (use == 'F' || use == 'f') {
                SetFaceTexture(*m, AddFace(*m, {a, b, c}), t + 1, {t, 50, 100}, {0, t, 100});
            } else if (use == 'T') {
                const int g = AddFace(*m, {c, b, a}, 1, GROUP_THICK_FACE);
                SetFaceTexture(*m, g, t + 1, {1, 2, t}, {t, 5, 6});
                m->groups[g].g.b.backTexture = t + 2;
                for (int k = 0; k < 6; ++k)
                    m->pool.data[m->pool.count++] = 7 * t + k;
            } else if (use == 'W') {
                m->groups[AddWheel(*m, a)].g.w.texture = t + 1;
            }
        }
        m->textureCount = n;
        SetFaceTexture(*m, AddFace(*m, {a, c, b}), TEXSRC_MAIN * 14, {1, 2, 3}, {4, 5, 6});
        SetFaceTexture(*m, AddFace(*m, {b, c, a}), n + 4, {1, 2, 3}, {4, 5, 6});
        AddCylinder(*m, a, c);
        return m;
    }

    // Builds the model in a folder of its own and runs `op` there.
    Outcome Run(const std::string& folder, std::string_view uses, std::string_view contents,
                const std::function<void(ModelRecord&)>& op) {
        fs::create_directory(dir_ / folder);
        fs::current_path(dir_ / folder);
        Outcome out;
        out.m = Build(uses, contents);
        op(*out.m);
        out.files = TexFolder();
        fs::current_path(dir_);
        return out;
    }

    static void ExpectEqual(const Outcome& want, const Outcome& got) {
        EXPECT_EQ(got.m->textureCount, want.m->textureCount);
        EXPECT_EQ(std::memcmp(got.m->textures, want.m->textures, sizeof want.m->textures), 0)
            << "texture records";
        EXPECT_EQ(std::memcmp(got.m->textureTimes, want.m->textureTimes, sizeof want.m->textureTimes), 0);
        EXPECT_EQ(std::memcmp(got.m->groups, want.m->groups, sizeof(ModelGroup) * 64), 0) << "sources";
        EXPECT_EQ(std::memcmp(&got.m->pool, &want.m->pool, sizeof want.m->pool), 0) << "index pool";
        EXPECT_EQ(std::memcmp(got.m.get(), want.m.get(), sizeof(ModelRecord)), 0) << "the whole record";
        EXPECT_TRUE(got.files == want.files) << "TEX files: names, bytes and times";
    }
};

std::string Distinct(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += static_cast<char>('A' + i);
    return s;
}

TEST_F(TextureCompactionTest, DroppingLeavesWhatTheRemovalOneSlotAtATimeLeft) {
    const char* cases[] = {
        "F.F..FT.W.x", // gaps of one and two, a thick face's back, a wheel, one kept that nothing shows
        "..........F", // only the last is used: every file moves once, ten go
        "F..........", // nothing after the first moves
        "f.FTf.W..Tf", // dropped while faces show them: those faces lose their texture and its lists
        "....",        // all go
        "FFWx",        // none go
    };
    int i = 0;
    for (const char* uses : cases) {
        SCOPED_TRACE(uses);
        const std::string contents = Distinct(std::strlen(uses));
        const std::string folder = "c" + std::to_string(i++);
        const Outcome want = Run(folder + "a", uses, contents, ReferenceCompact);
        int renames = 0;
        SetTextureRenameForTests([&](const fs::path& from, const fs::path& to, std::error_code& ec) {
            ++renames;
            fs::rename(from, to, ec);
            return !ec;
        });
        double written = 0;
        const Outcome got = Run(folder + "b", uses, contents, [&](ModelRecord& m) {
            const double before = BytesWritten();
            CompactObjectTextures(m, true);
            written = BytesWritten() - before;
        });
        SetTextureRenameForTests(nullptr);
        ExpectEqual(want, got);
        // Each kept file is renamed once, and a dropped one in its way once aside: nothing is copied.
        EXPECT_LE(renames, 2 * got.m->textureCount);
        EXPECT_LT(written, static_cast<double>(MakeBmp(4, 4).size()));
    }
    // One slot dropped by the reader, the same way.
    const Outcome want = Run("one-a", "FFTFW", "ABCDE", [](ModelRecord& m) { ReferenceRemove(m, 1); });
    const Outcome got =
        Run("one-b", "FFTFW", "ABCDE", [](ModelRecord& m) { RemoveObjectTexture(m, 1, true); });
    ExpectEqual(want, got);
    EXPECT_EQ(services_.ids, std::vector<int>{});
}

TEST_F(TextureCompactionTest, MergingLeavesWhatComparingEveryPairLeft) {
    struct Case {
        const char* uses;
        const char* contents;
    } cases[] = {
        {"FFFFFF", "ABABCA"},     // copies of two pictures, a third alone
        {"F.FWTFx", "AAAAAAA"},   // one picture throughout: unused ones neither match nor stay
        {"FFFF", "ABCD"},         // nothing alike
        {"WFTFFF", "BBDBDA"},     // a wheel and a thick face's front and back among the copies
        {"FFFFFFFF", "CBCBDDEE"}, // same sizes, other bytes (odd letters are wider)
        {"FFFFF", "abacb"},       // alike up to their last bytes
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.uses) + " " + c.contents);
        const std::string folder = "m" + std::to_string(i++);
        const Outcome want = Run(folder + "a", c.uses, c.contents, ReferenceMerge);
        const Outcome got = Run(folder + "b", c.uses, c.contents, MergeDuplicateTextures);
        ExpectEqual(want, got);
    }
}

// A rename that fails, first or in the middle, undoes the ones before it: the folder holds what it
// held, the model is unchanged, and the file and the system's reason are told once.
TEST_F(TextureCompactionTest, AFailedRenameLeavesTheFolderAndTheModelAsTheyWere) {
    for (int failing : {1, 3, 5}) {
        SCOPED_TRACE(failing);
        services_.ids.clear();
        services_.texts.clear();
        const std::string folder = "f" + std::to_string(failing);
        fs::create_directory(dir_ / folder);
        fs::current_path(dir_ / folder);
        auto m = Build(".F.F..FW", "ABCDEFGH");
        const auto before = std::make_unique<ModelRecord>(*m);
        const auto files = TexFolder();
        int calls = 0;
        SetTextureRenameForTests([&](const fs::path& from, const fs::path& to, std::error_code& ec) {
            if (++calls == failing) {
                ec = std::make_error_code(std::errc::permission_denied);
                return false;
            }
            fs::rename(from, to, ec);
            return !ec;
        });
        EXPECT_FALSE(CompactObjectTextures(*m, true));
        EXPECT_EQ(calls, 2 * failing - 1) << "the renames before it were undone";
        EXPECT_EQ(std::memcmp(m.get(), before.get(), sizeof(ModelRecord)), 0);
        EXPECT_TRUE(TexFolder() == files);
        ASSERT_EQ(services_.ids, std::vector<int>{mtext::TextureNotMoved});
        EXPECT_NE(services_.texts[0].find("TEX\\TEX"), std::string::npos) << services_.texts[0];
        EXPECT_NE(services_.texts[0].find(std::make_error_code(std::errc::permission_denied).message()),
                  std::string::npos);
        calls = 0;
        EXPECT_FALSE(CompactObjectTextures(*m, true)); // the same failure again: not told again
        EXPECT_EQ(services_.ids.size(), 1u);
        SetTextureRenameForTests(nullptr);
        EXPECT_TRUE(CompactObjectTextures(*m, true));
        EXPECT_EQ(m->textureCount, 4);
        EXPECT_EQ(TexFolder().size(), 4u);
        fs::current_path(dir_);
    }
}

// A kept texture whose file is gone leaves its new slot without a file, never with the picture of the
// texture dropped there.
TEST_F(TextureCompactionTest, AKeptTextureWithoutItsFileLeavesItsNewSlotWithoutOne) {
    auto m = Build(".F.F", "ABCD");
    const std::string last = ReadText("TEX/TEX3.BMP");
    fs::remove(dir_ / "TEX/TEX1.BMP");
    ASSERT_TRUE(CompactObjectTextures(*m, true));
    EXPECT_EQ(m->textureCount, 2);
    EXPECT_FALSE(fs::exists(dir_ / "TEX/TEX0.BMP"));
    EXPECT_EQ(ReadText("TEX/TEX1.BMP"), last);
    EXPECT_EQ(TexFolder().size(), 1u);
}

} // namespace
