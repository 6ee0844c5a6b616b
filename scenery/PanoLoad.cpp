#include <cmath>
#include <filesystem>
#include <thread>

#include "platform/base/CodePage.h"
#include "platform/base/FileRead.h"
#include "platform/base/Paths.h"
#include "scenery/Pano.h"
#include "scenery/PanoTexts.h"

bool PanoHost::WaitForSplit(PanoSplitProgress&, int) {
    return true;
}

namespace {
std::u16string Widen(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}
std::u16string Format(int id, int n) {
    std::u16string f = PanoText(id);
    std::size_t pos = f.find(u"%d");
    if (pos != std::u16string::npos) f.replace(pos, 2, Widen(std::to_string(n)));
    return f;
}

// Why the reader refused the file, in the language in force.
std::u16string RefusalReason(const WlpRefusal& r) {
    int id = kSceneryValueUnusable;
    switch (r.fault) {
    case WlpFault::Truncated:
        id = kSceneryEndsEarly;
        break;
    case WlpFault::Count:
        id = kSceneryCountOutOfRange;
        break;
    case WlpFault::Reference:
        id = kSceneryReferenceToNothing;
        break;
    case WlpFault::None:
    case WlpFault::Value:
        break;
    }
    return PanoText(id, {Utf16Number(static_cast<long long>(r.offset))});
}

std::u16string FileNameOf(const std::string& path) {
    const platform::SplitPathParts parts = platform::SplitPath(path);
    return platform::Utf8ToUtf16(parts.fname + parts.ext);
}

// What a notice on start places left out of `wlpPath` is about, in no language.
std::string StartsSubject(const std::string& wlpPath, const std::vector<WlpStartLeftOut>& starts) {
    std::string subject = wlpPath;
    for (const WlpStartLeftOut& s : starts)
        subject += "\n" + std::to_string(s.number) + " " + std::to_string(s.start.kind) + " " +
                   std::to_string(s.start.heading10) + " " + std::to_string(s.start.position.x) + " " +
                   std::to_string(s.start.position.y) + " " + std::to_string(s.start.position.z) +
                   (s.why == WlpStartLeftOut::Why::Direction ? " direction" : "");
    return subject;
}

// What a notice on the tiles `tiles` (0-based) of `names` is about.
std::string TilesSubject(const PanoTileNames& names, const std::vector<int>& tiles) {
    std::string subject;
    for (int i : tiles)
        subject += names.tiles[static_cast<std::size_t>(i)] + "\n";
    return subject;
}
} // namespace

int CDXPano::Load(const std::string& wlpPath, int tiles, PanoHost& host) {
    std::string bytes;
    WlpFile wlp;
    const platform::ReadStatus read =
        platform::ReadFileBounded(wlpPath, bytes, platform::kMaxSceneryFileBytes);
    std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const platform::SplitPathParts parts = platform::SplitPath(wlpPath);
    const std::string fileName = parts.fname + parts.ext;
    // Named as a missing photo is: a scenery from elsewhere (a saved simulation) may not be installed. A
    // file that is there and refused is named with why.
    std::u16string named = platform::Utf8ToUtf16(fileName);
    WlpRefusal refusal;
    bool refused = read != platform::ReadStatus::Ok;
    if (read == platform::ReadStatus::TooLarge) {
        named += u": " + platform::Utf8ToUtf16(platform::SizeOverCeiling(wlpPath, platform::kMaxSceneryFileBytes));
    } else if (!refused && !ReadWlp(span, wlp, nullptr, &refusal)) {
        named += u": " + RefusalReason(refusal);
        refused = true;
    }
    std::vector<StartPlaceLeftOut> leftOut;
    std::string startsSubject;
    if (!refused) {
        startsSubject = StartsSubject(wlpPath, wlp.startsLeftOut);
        for (const WlpStartLeftOut& s : wlp.startsLeftOut)
            leftOut.push_back({StartPositionName(s.start.kind, s.start.heading10), s.start.position.x,
                               s.start.position.y, s.start.position.z,
                               s.why == WlpStartLeftOut::Why::OffTheScenery ? StartPlaceLeftOut::Why::OffTheScenery
                                                                            : StartPlaceLeftOut::Why::Direction});
        if (!Assign(wlpPath, std::move(wlp))) {
            named += u": " + PanoText(kSceneryPhotoLeavesFolder);
            refused = true;
        }
    }
    if (refused) {
        host.ShowMessage(61209, PanoText(61209) + u"\r\n(" + named + u")");
        return -1;
    }
    if (LoadPanorama(tiles, host) != 0) {
        file = WlpFile{};
        contacts.clear();
        inReach.clear();
        contactGrid.Clear();
        edges.clear();
        obstacles.clear();
        return -1;
    }
    // The scenery is shown without the places that cannot be used; the pilot learns which.
    if (!leftOut.empty())
        host.ShowNotice(kStartPlacesLeftOut, StartPlacesLeftOutText(fileName, leftOut), startsSubject);
    return 0;
}

int CDXPano::LoadPanorama(int tiles, PanoHost& host) {
    if (!ValidPanoTileCount(tiles)) return -1;
    tileCount = tiles;
    PanoTileNames names = MakeTileNames(imagePath, tiles, file.overlayCount);
    const PanoTilePlan plan = PlanTiles(names, imagePath, tiles, file.overlayCount);
    // Stale tiles whose new cut could not be written: their old files stay, and the scenery is shown from
    // them.
    std::vector<int> notRenewed;
    if (plan.AnyToMake()) {
        PanoSplitProgress progress;
        PanoSplitJob job{imagePath, names, tiles, file.overlayCount, plan.make, 0};
        progress.started = 1;
        std::thread worker(PanoSplitWorker, std::cref(job), std::ref(progress));
        bool completed = host.WaitForSplit(progress, tiles);
        if (!completed) progress.cancel = 1;
        worker.join();
        if (!completed) return -1;
        // The photo that is there (the JPEG, else a bitmap) is named as it lies on disk; a missing one as
        // the JPEG the pilot has to supply, in the case the scenery gives its name.
        const platform::SplitPathParts parts = platform::SplitPath(imagePath);
        const std::string there = platform::FileExists(names.jpeg)  ? names.jpeg
                                  : platform::FileExists(imagePath) ? imagePath
                                                                    : std::string();
        const std::u16string photo = platform::Utf8ToUtf16(
            there.empty() ? parts.fname + ".jpg" : platform::ResolvePath(there).filename().string());
        if (progress.result == 2) { // a photo of another size: which, and the size it has
            std::u16string text = PanoText(61336);
            if (progress.photoWidth != 0 || progress.photoHeight != 0)
                text += u"\r\n(" + photo + u": " + Widen(std::to_string(progress.photoWidth.load())) +
                        u" x " + Widen(std::to_string(progress.photoHeight.load())) + u")";
            host.ShowMessage(61336, text);
            return -1;
        }
        if (progress.result == 3) { // the photo is missing or unreadable: named, as a missing tile is
            host.ShowMessage(61209, PanoText(61209) + u"\r\n(" + photo + u")");
            return -1;
        }
        for (int i = 0; i < tiles; ++i)
            if ((progress.unwritten.load() >> i & 1u) && platform::FileExistsNotEmpty(names.tiles[i]))
                notRenewed.push_back(i);
    }
    for (const std::string& t : names.tiles)
        if (!platform::FileExistsNotEmpty(t)) {
            host.ShowMessage(61209,
                             PanoText(61209) + u"\r\n(" + FileNameOf(t) + u": " + PanoText(kTileNotWritten) + u")");
            return -1;
        }

    record.width = 8160;
    record.tileCount = tiles;
    record.pathMode = 0;
    const float a = record.sunAzimuth, e = record.sunElevation;
    sunPosition = Vector3{400000 * std::sin(a - 1.5707963f) * std::cos(e), 400000 * std::sin(e),
                          400000 * std::cos(a - 1.5707963f) * std::cos(e)};
    float len = std::sqrt(sunPosition.x * sunPosition.x + sunPosition.y * sunPosition.y +
                          sunPosition.z * sunPosition.z);
    sunDirection = Vector3{-sunPosition.x / len, sunPosition.y / len, sunPosition.z / len};

    // Tiles go to the texture slots in reverse order within each row of tiles.
    std::vector<platform::Image> loaded;
    const int failed = LoadTileImages(names, tiles, loaded);
    if (failed == -2) return -1;
    tileImages.assign(tiles, platform::Image{});
    for (int i = 1; i <= tiles; ++i) {
        host.SetStatus(Format(61340, i));
        if (failed == i - 1) {
            // A broken tile is made again by the next load.
            const std::string& path = names.tiles[i - 1];
            std::error_code ec;
            std::filesystem::remove(platform::ResolvePath(path), ec);
            host.ShowMessage(61209,
                             PanoText(61209) + u"\r\n(" + FileNameOf(path) + u": " + PanoText(kTileDamaged) + u")");
            tileImages.clear();
            return -1;
        }
        int slot = tiles <= 4 ? tiles - i : (i <= 4 ? 4 - i : 12 - i);
        tileImages[slot] = std::move(loaded[i - 1]);
    }
    host.SetStatus(PanoText(61287));
    centre = Vector3{0, record.cameraHeight, 0};
    if (!BuildPanoDome(tiles, record.fov, record.rowStep, record.headingOffset, dome)) {
        tileImages.clear();
        return -1;
    }
    BuildOccluders();
    // Tiles older than their overlays, kept because the photo to cut them again is gone.
    if (!plan.kept.empty()) {
        const platform::SplitPathParts parts = platform::SplitPath(imagePath);
        std::u16string text = PanoText(kTilesKeptWithoutPhoto, {platform::Utf8ToUtf16(parts.fname + ".jpg")});
        for (const PanoTilePlan::Kept& k : plan.kept) {
            text += u"\r\n" + FileNameOf(names.tiles[static_cast<std::size_t>(k.tile)]) + u": ";
            text += k.overlay >= 0
                        ? PanoText(kTileOlderThanOverlay, {FileNameOf(names.overlays[static_cast<std::size_t>(k.overlay)])})
                        : PanoText(kTileForOtherOverlays);
        }
        std::string subject;
        for (const PanoTilePlan::Kept& k : plan.kept)
            subject += TilesSubject(names, {k.tile}) + std::to_string(k.overlay) + "\n";
        host.ShowNotice(kTilesKeptWithoutPhoto, text, subject);
    }
    if (!notRenewed.empty()) {
        std::u16string text = PanoText(kTilesNotRenewed);
        for (int i : notRenewed)
            text += u"\r\n" + FileNameOf(names.tiles[static_cast<std::size_t>(i)]) + u": " +
                    PanoText(kTileNotWritten);
        host.ShowNotice(kTilesNotRenewed, text, TilesSubject(names, notRenewed));
    }
    return 0;
}
