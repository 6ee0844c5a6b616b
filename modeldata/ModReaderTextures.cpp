#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modeldata/ModFileReader.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/ModelTools.h"
#include "modeldata/ProjectFile.h"
#include "modeldata/SimMeshCount.h"
#include "modeldata/TextureRoom.h"
#include "platform/base/BinaryIO.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileRead.h"
#include "platform/base/Numbers.h"
#include "platform/base/Paths.h"
#include "platform/image/Image.h"
#include "platform/rm/Rm.h"

using namespace ModelBox;

std::string TexFileName(int slot) {
    return platform::FormatC("TEX\\TEX%d.BMP", slot);
}

namespace {

// What an embedded texture may be to be read at all, as the simulator reads it: exports of earlier versions
// embedded a photo's region at any size. The editor keeps it shrunk to the texture it draws.
constexpr platform::ImageLimit kOlderEmbedded = ModFileLimits::kOlderEmbeddedTexture;

using texroom::LooksLikeBitmap;

int NextPow2(int v) {
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

} // namespace

namespace modreader {

// TEXMAX: the size of the last TEXTUR texture, applied at the end of the file.
void ModReader::ReadTexMax() {
    texMax_ = texroom::ParseTexMax(cur_, err_);
}

void ModReader::FinishTextures() {
    if (texMax_.Applies() && lastTextur_ >= 0) {
        ModelTexture& t = m_.textures[lastTextur_];
        t.width = texMax_.Width();
        t.height = texMax_.Height();
        t.texelU = texMax_.u;
        t.texelV = texMax_.v;
    }
    ScaleShrunkCoordinates();
    LeaveOutTextures();
    TellBroughtDown();
}

// Pictures kept smaller than they are: each named once, with the lines that name it, from its size to the
// smallest it is kept at, and why.
void ModReader::TellBroughtDown() {
    if (broughtDown_.empty()) return;
    struct Picture {
        BroughtDown smallest;
        int lines = 0;
    };
    std::vector<Picture> pictures;
    for (const BroughtDown& b : broughtDown_) {
        auto it = b.file.empty() ? pictures.end()
                                 : std::find_if(pictures.begin(), pictures.end(),
                                                [&b](const Picture& p) { return p.smallest.file == b.file; });
        if (it == pictures.end()) {
            pictures.push_back({b, 0});
            it = pictures.end() - 1;
        }
        ++it->lines;
        BroughtDown& s = it->smallest;
        if (static_cast<long long>(b.toWidth) * b.toHeight < static_cast<long long>(s.toWidth) * s.toHeight) {
            s.toWidth = b.toWidth;
            s.toHeight = b.toHeight;
        }
        s.room = s.room || b.room;
    }
    std::string lines;
    for (const Picture& p : pictures) {
        const BroughtDown& b = p.smallest;
        std::string name =
            b.file.empty() ? FormatModelText(mtext::TextureOfLine, "Zeile %d", b.line) : b.file;
        if (p.lines > 1) name = FormatModelText(mtext::NamedOnLines, "%s (%d Zeilen)", name.c_str(), p.lines);
        const std::string why =
            b.room ? FormatModelText(mtext::BroughtDownForRoom,
                                     "damit die Objekttexturen des Modells höchstens %s Bytes halten",
                                     std::to_string(texroom::kMaxBytes).c_str())
                   : FormatModelText(mtext::BroughtDownToLargest,
                                     "größer als die %d x %d Pixel, die eine Textur höchstens hat",
                                     texroom::kLargestPicture.width, texroom::kLargestPicture.height);
        lines += FormatModelText(mtext::BroughtDownLine, "\r\n%s: %d x %d auf %d x %d Pixel, %s",
                                 name.c_str(), b.fromWidth, b.fromHeight, b.toWidth, b.toHeight, why.c_str());
    }
    Services().Message(mtext::TexturesBroughtDown,
                       FormatModelText(mtext::TexturesBroughtDown,
                                       "Diese Texturen der Modelldatei %s wurden verkleinert:%s",
                                       path_.c_str(), lines.c_str()),
                       MB_OK | MB_ICONINFORMATION);
}

// The coordinates on a texture read shrunk move with its pixels, as the export moves them.
void ModReader::ScaleShrunkCoordinates() {
    for (const Shrunk& t : shrunk_) {
        const int source = t.slot + 1;
        // A texture coordinate in whole pixels: the pixel whose centre the shrunk picture puts where this
        // one's was. A wheel's values in 1/50 pixel scale as they are.
        auto pixel = [](int& v, double f) {
            const int px = static_cast<int>(v * 0.02 + 0.5);
            v = 50 * static_cast<int>(std::floor((px + 0.5) * f));
        };
        auto fiftieth = [](int& v, double f) { v = static_cast<int>(std::lround(v * f)); };
        for (int i = G0_; i < G0_ + ng_; ++i) {
            ModelGroup& g = m_.groups[i];
            int* pool = m_.pool.data;
            if ((g.GroupType == GROUP_FACE || g.GroupType == GROUP_THICK_FACE) && g.g.f.tu.IsSet()) {
                const int n = g.g.f.count;
                const bool front =
                    g.GroupType == GROUP_FACE ? g.g.f.texture == source : g.g.b.frontTexture == source;
                const bool back = g.GroupType == GROUP_THICK_FACE && g.g.b.backTexture == source;
                int* u = pool + g.g.f.tu.Index();
                for (int k = 0; k < n; ++k) {
                    if (front) {
                        pixel(u[k], t.fx);
                        pixel(u[n + k], t.fy);
                    }
                    if (back) {
                        pixel(u[2 * n + k], t.fx);
                        pixel(u[3 * n + k], t.fy);
                    }
                }
            } else if (g.GroupType == GROUP_WHEEL && g.g.w.texture == source) {
                int* block = pool + g.g.w.block.Index();
                fiftieth(block[7], t.fx);
                fiftieth(block[8], t.fy);
                fiftieth(block[9], t.fx);
            }
        }
    }
}

// Embedded textures that hold no usable picture are left out, as the simulator draws their faces without
// them: the faces keep their colours, and the file's later textures move down.
void ModReader::LeaveOutTextures() {
    if (leftOut_.empty()) return;
    std::string lines;
    for (auto it = leftOut_.rbegin(); it != leftOut_.rend(); ++it) {
        RemoveObjectTexture(m_, it->first, true);
        lines = std::to_string(it->second) + (lines.empty() ? "" : ", ") + lines;
    }
    Services().Message(
        mtext::EmbeddedTextureLeftOut,
        FormatModelText(mtext::EmbeddedTextureLeftOut,
                        "Die Modelldatei %s enthält Texturen, die nicht verwendet werden können "
                        "(Zeile %s).\r\nSie wurden weggelassen; die Flächen, die sie tragen "
                        "sollten, behalten ihre Farben.",
                        path_.c_str(), lines.c_str()),
        MB_OK | MB_ICONEXCLAMATION);
}

bool ModReader::ReadTex() {
    if (current_ < 0) return true;
    ModelGroup& g = m_.groups[current_];
    int type = g.GroupType;
    int n = type == GROUP_WHEEL ? 0 : g.g.f.count;
    int need = 0;
    if ((type == GROUP_FACE || type == GROUP_THICK_FACE) && texLines_ == 0) need = 2 * n;
    if (type == GROUP_THICK_FACE && texLines_ == n) need = 2 * n;
    if (need > 0 && (m_.pool.count >= MODEL_POOL_SIZE || MODEL_POOL_SIZE - m_.pool.count < need))
        return Fail(61407, Full());

    int u = Int(SEP_A);
    if (type == GROUP_WHEEL && texLines_ == 1) { // the texture radius; the rest is ignored
        int radius;
        if (err_ || !Fiftieths(u, radius)) return false;
        m_.pool.data[g.g.w.block.Index() + 9] = radius;
        ++texLines_;
        return true;
    }
    int v = Int(SEP_C);
    int tex = 0;
    if (!err_ && cur_[-1] == ',') tex = Int(SEP_B);
    if (err_ || !Fiftieths(u, u) || !Fiftieths(v, v)) return false;
    std::int32_t source;
    if (!TextureSource(tex, source)) return false;

    if (type == GROUP_WHEEL) {
        if (texLines_ != 0) return false;
        int* block = m_.pool.data + g.g.w.block.Index();
        block[7] = u;
        block[8] = v;
        g.g.w.texture = source;
        ++texLines_;
        return true;
    }
    int limit = type == GROUP_THICK_FACE ? 2 * n : n;
    if (texLines_ >= limit) return false;
    if (texLines_ == 0) {
        g.g.f.tu = PoolRef::At(m_.pool.count);
        g.g.f.tv = PoolRef::At(m_.pool.count + n);
        m_.pool.count += 2 * n;
    } else if (texLines_ == n) {
        // The back side's blocks must follow the front's.
        if (g.g.b.tu.Index() + 2 * n != m_.pool.count) return false;
        m_.pool.count += 2 * n;
    }
    int k = texLines_ % n; // 0-based corner in file order
    int base = g.g.f.tu.Index() + (texLines_ >= n ? 2 * n : 0);
    m_.pool.data[base + n - 1 - k] = u;
    m_.pool.data[base + n + n - 1 - k] = v;
    if (type == GROUP_FACE) {
        g.g.f.texture = source;
    } else if (texLines_ < n) {
        g.g.b.frontTexture = source;
        g.g.b.backTexture = 0;
    } else {
        g.g.b.backTexture = source;
    }
    ++texLines_;
    return true;
}

// A named texture's file: its name from the second character (the first is its opening quote, whatever it
// is) up to the next quote, read from beside the model file. False when it cannot be.
bool ModReader::ReadNamedFile(std::string& full, std::string& bytes, bool& tooLarge) {
    const char* open = cur_;
    if (*open == '\0') return false;
    const char* close = std::strchr(open + 1, '"');
    if (!close) return false;
    std::string name = platform::Cp1252ToUtf8(std::string_view(open + 1, close - open - 1));
    platform::SplitPathParts parts = platform::SplitPath(path_);
    full = parts.drive + parts.dir + name;
    // A texture lies beside its model: a name that leaves that folder is refused, naming it. A file too
    // large to be a texture is there, but cannot be used: it is left out below.
    const platform::ReadStatus read = platform::LeavesFolder(name)
                                          ? platform::ReadStatus::CannotRead
                                          : platform::ReadFileBounded(full, bytes, kMaxTextureFileBytes);
    tooLarge = read == platform::ReadStatus::TooLarge;
    if (read == platform::ReadStatus::CannotRead)
        return Fail(61397, FormatModelText(61397,
                                           "Das Objekt kann nicht eingefügt werden, da die angegebene "
                                           "Textur  \r\n%s nicht gefunden werden konnte.",
                                           full.c_str()));
    cur_ = std::strchr(close, ',');
    if (!cur_) return false;
    ++cur_;
    return true;
}

// The slot's record for the TEX copy just written, its picture decoded from the bytes the file holds.
bool ModReader::KeepTexture(int slot, const std::string& texFile, const std::string& bytes, int transparent, int r,
                            int g, int b, int width, int height, int texelU, int texelV) {
    ModelTexture& tx = m_.textures[slot];
    platform::rm::RmTexture* old = tx.texture;
    std::memset(static_cast<void*>(&tx), 0, sizeof tx);
    tx.texture = old;
    tx.inUse = 1;
    tx.transparent = transparent ? 1 : 0;
    tx.keyR = r;
    tx.keyG = g;
    tx.keyB = b;
    tx.width = width;
    tx.height = height;
    tx.texelU = texelU;
    tx.texelV = texelV;
    tx.fileSize = static_cast<std::int32_t>(bytes.size());
    // The file holds these bytes once written: they are decoded as they are, not read back.
    const std::string_view written = bytes;
    return LoadObjectTexture(m_, texFile, slot, &written);
}

bool ModReader::ReadTexture(bool embedded) {
    const int slot = T0_ + nt_;
    // The same text under two ids: a texture from a file, an embedded one.
    // A model textured from the drawing writes its region as a texture of its own beside them.
    const int room = ObjectTextureRoom(m_);
    auto limitText = [room](bool embeddedTexture) {
        return embeddedTexture ? FormatModelText(61398,
                                                 "Das Objekt kann nicht eingefügt werden, da die maximale "
                                                 " \r\nObjekttexturanzahl von %d erreicht ist.",
                                                 room)
                               : FormatModelText(61396,
                                                 "Das Objekt kann nicht eingefügt werden, da die maximale "
                                                 " \r\nObjekttexturanzahl von %d erreicht ist.",
                                                 room);
    };
    std::string bytes, full;
    int width = 256, height = 256, length = 0;
    bool namedTooLarge = false;
    if (!embedded) {
        if (slot >= room) return Fail(61396, limitText(false));
        if (!ReadNamedFile(full, bytes, namedTooLarge)) return false;
    } else {
        length = Int(SEP_A);
        width = Int(SEP_A);
        height = Int(SEP_A);
        if (slot >= room) return Fail(61398, limitText(true));
    }
    int transparent = Whole(SEP_C);
    int r = 0, g = 0, b = 0;
    if (transparent != 0) {
        r = Whole(SEP_A);
        g = Whole(SEP_A);
        b = Whole(SEP_B);
    }
    if (err_) return false;
    // A texture that holds no usable picture keeps its slot until the end, so that the file's texture numbers
    // keep their textures.
    auto leaveOut = [&] {
        ModelTexture& tx = m_.textures[slot];
        platform::rm::RmTexture* old = tx.texture;
        std::memset(static_cast<void*>(&tx), 0, sizeof tx);
        tx.texture = old;
        leftOut_.emplace_back(slot, line_);
        ++nt_;
        return true;
    };
    const std::uint64_t held = TexturesHeld();
    texroom::ModelTextureRoom textures(held);
    int texelU = 256, texelV = 256;
    if (embedded) {
        // The length frames the block: without it the rest of the file cannot be read. It is cut from the
        // file's text as it is there.
        std::string_view block;
        if (length < 1 || !src_->TakeBytes(block, static_cast<std::size_t>(length))) return false;
        if (!EmbeddedCopy(block, bytes, width, height, slot, textures.Room(slot))) return leaveOut();
        texelU = NextPow2(width);
        texelV = NextPow2(height);
    } else {
        // A named file's copy may take what the rest of this file's textures leave: so a file within the
        // model file's limits always opens, whatever the files it names.
        const std::uint64_t room = textures.Room(slot);
        if (namedTooLarge || !NamedCopy(bytes, room, full)) return leaveOut();
    }
    if (!textures.Take(texroom::CountedCopy(bytes, bytes.size()))) {
        if (options_) options_->failureTold = true;
        return Fail(
            mtext::TexturesOverModel,
            FormatModelText(mtext::TexturesOverModel,
                            "Das Objekt kann nicht eingefügt werden: Mit der Textur in Zeile %d hielte "
                            "das Modell %s Bytes an Objekttexturen,\r\nes kann aber höchstens %s "
                            "Bytes halten.",
                            line_, std::to_string(held + texroom::CountedCopy(bytes, bytes.size())).c_str(),
                            std::to_string(texroom::kMaxBytes).c_str()));
    }
    platform::CreateFolder("TEX");
    const std::string texFile = TexFileName(slot);
    // An unpacked copy of data the model file holds: no sync, no rewrite of an identical file.
    if (!platform::WriteDerivedFile(texFile, bytes)) return false;
    if (!KeepTexture(slot, texFile, bytes, transparent, r, g, b, width, height, texelU, texelV)) return false;
    texturesHeld_ = textures.Held();
    if (!embedded) lastTextur_ = slot;
    ++nt_;
    return true;
}

// The model's textures before this file counted from their copies' headers, this file's as they are taken.
std::uint64_t ModReader::TexturesHeld() {
    if (!texturesHeldKnown_) {
        texturesHeldKnown_ = true;
        for (int k = 0; k < T0_; ++k) {
            std::string head;
            std::uint64_t size = 0;
            const std::uint64_t bytes = static_cast<std::uint64_t>(std::max(0, m_.textures[k].fileSize));
            texturesHeld_ += bytes > 0 && platform::ReadFilePrefix(TexFileName(k), 54, head, size)
                                 ? texroom::CountedCopy(head, size)
                                 : bytes;
        }
    }
    return texturesHeld_;
}

bool ModReader::NamedCopy(std::string& bytes, std::uint64_t room, const std::string& file) {
    if (texroom::KeptAsIs(bytes, bytes.size(), room)) return true; // the builder's file as it is
    // Any picture the simulator takes, brought to the size the editor draws and to the room, as a bitmap.
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    platform::Image image;
    if (!platform::DecodeImage(std::span(data, bytes.size()), image, nullptr, kOlderEmbedded)) return false;
    const texroom::PictureFit fit = texroom::FitNamedPicture(image, room);
    std::vector<std::uint8_t> out;
    if (!platform::EncodeBmp(platform::ScaledToFit(image, fit.limit), texroom::CopyBits(image), out))
        return false;
    if (fit.why != texroom::PictureFit::Why::None)
        broughtDown_.push_back({file, line_, image.width, image.height, fit.width, fit.height,
                                fit.why == texroom::PictureFit::Why::Room});
    bytes.assign(reinterpret_cast<const char*>(out.data()), out.size());
    return true;
}

bool ModReader::EmbeddedCopy(std::string_view block, std::string& bytes, int& width, int& height, int slot,
                             std::uint64_t room) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(block.data());
    std::size_t size = block.size();
    // The size given must lie within the image the bytes hold: the padded cut is then at most four times it.
    if (width < 1 || height < 1 || width > kOlderEmbedded.width || height > kOlderEmbedded.height ||
        static_cast<long long>(PaddedTextureSize(width)) * PaddedTextureSize(height) >
            kOlderEmbedded.pixels ||
        !LooksLikeBitmap(block, size) || !BitmapHolds(data, size, width, height))
        return false;
    std::vector<std::uint8_t> cut;
    // Brought down to the texture drawn and to the room the model's textures leave, as the simulator draws
    // it.
    const texroom::PictureFit fit = texroom::FitEmbedded(width, height, room);
    const int fw = fit.width, fh = fit.height;
    if (fw != width || fh != height) {
        if (!ShrinkBitmapRegion(data, size, 0, 0, width, height, fw, fh, cut)) return false;
        shrunk_.push_back({slot, static_cast<double>(fw) / width, static_cast<double>(fh) / height});
        broughtDown_.push_back({{}, line_, width, height, fw, fh, fit.why == texroom::PictureFit::Why::Room});
        width = fw;
        height = fh;
        data = cut.data();
        size = cut.size();
    }
    // Cut straight into the string that is kept: the padded copy of the largest is 64 MiB.
    return CropBitmap(data, size, 0, 0, NextPow2(width), NextPow2(height), bytes) != 0;
}

// REIFENTEX: the texture of the wheel read last.
bool ModReader::ReadWheelTexture() {
    if (current_ < 0 || m_.groups[current_].GroupType != GROUP_WHEEL) return true;
    int u = Int(SEP_A), v = Int(SEP_A), r = Int(SEP_A), tex = Int(SEP_B);
    ModelGroup& g = m_.groups[current_];
    if (err_ || !TextureSource(tex, g.g.w.texture)) return false;
    int* block = m_.pool.data + g.g.w.block.Index();
    block[7] = u;
    block[8] = v;
    block[9] = r;
    return true;
}

} // namespace modreader

namespace {

// The slot's texture from the file at `path`: `head` gives its first bytes and its size (false when it cannot
// be read), `load` makes the engine's texture of it.
template <class Head, class Load>
TextureFault LoadSlot(ModelRecord& m, const std::string& path, int slot, Head head, Load load) {
    if (slot < 0 || slot >= MODEL_MAX_TEXTURES) return TextureFault::Unreadable;
    ModelTexture& t = m.textures[slot];
    if (t.texture) Services().RmRelease(t.texture);
    t.texture = nullptr;
    platform::rm::RmTexture* texture = nullptr;
    std::uint32_t key = 0xFF000000u | (t.keyR & 0xFF) << 16 | (t.keyG & 0xFF) << 8 | (t.keyB & 0xFF);
    std::string_view first;
    std::uint64_t size = 0;
    if (!head(first, size)) return TextureFault::Unreadable;
    if (size > kMaxTextureCopyFileBytes) return TextureFault::TooLarge;
    if (!LooksLikeBitmap(first, size) || !load(t.transparent != 0, key, &texture)) return TextureFault::NoPicture;
    t.texture = texture;
    m.textureTimes[slot] = platform::FileTimeSeconds(path).value_or(0);
    return TextureFault::None;
}

} // namespace

TextureFault LoadSlotTexture(ModelRecord& m, const std::string& path, int slot) {
    // Its header is enough here: the loader reads the file itself.
    std::string prefix;
    auto head = [&](std::string_view& first, std::uint64_t& size) {
        if (!platform::ReadFilePrefix(path, 54, prefix, size)) return false;
        first = prefix;
        return true;
    };
    return LoadSlot(m, path, slot, head, [&path](bool transparent, std::uint32_t key, auto** texture) {
        return Services().RmLoadTexture(path, transparent, key, texture);
    });
}

TextureFault LoadWrittenSlotTexture(ModelRecord& m, const std::string& path, int slot, std::string_view bytes) {
    auto head = [bytes](std::string_view& first, std::uint64_t& size) {
        first = bytes;
        size = bytes.size();
        return true;
    };
    return LoadSlot(m, path, slot, head, [&path, bytes](bool transparent, std::uint32_t key, auto** texture) {
        return Services().RmLoadWrittenTexture(path, bytes, transparent, key, texture);
    });
}

bool LoadObjectTexture(ModelRecord& m, const std::string& path, int slot, const std::string_view* written) {
    const TextureFault fault =
        written ? LoadWrittenSlotTexture(m, path, slot, *written) : LoadSlotTexture(m, path, slot);
    if (fault == TextureFault::None) return true;
    Services().Message(
        61408,
        ModelText(61408, "Das Objekt kann nicht importiert werden, da beim    \r\nLesen der Objekttextur ein "
                         "Fehler aufgetreten ist. "),
        MB_OK | MB_ICONEXCLAMATION);
    return false;
}

std::string TextureFaultText(TextureFault fault, const std::string& path) {
    switch (fault) {
    case TextureFault::None:
        break;
    case TextureFault::Unreadable:
        return ModelText(mtext::TextureFileUnreadable, "die Datei kann nicht gelesen werden");
    case TextureFault::TooLarge:
        return platform::SizeOverCeiling(path, kMaxTextureCopyFileBytes);
    case TextureFault::NoPicture:
        return ModelText(mtext::TextureNoPicture, "sie enthält kein Bild, das gelesen werden kann");
    }
    return {};
}
