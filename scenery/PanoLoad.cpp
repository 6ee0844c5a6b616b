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
} // namespace

int CDXPano::Load(const std::string& wlpPath, int tiles, PanoHost& host) {
    std::string bytes;
    WlpFile wlp;
    const platform::ReadStatus read =
        platform::ReadFileBounded(wlpPath, bytes, platform::kMaxSceneryFileBytes);
    std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (read != platform::ReadStatus::Ok || !ReadWlp(span, wlp) || !Assign(wlpPath, std::move(wlp))) {
        // Named as a missing photo is: a scenery from elsewhere (a saved simulation) may not be installed.
        const platform::SplitPathParts parts = platform::SplitPath(wlpPath);
        std::string named = parts.fname + parts.ext;
        if (read == platform::ReadStatus::TooLarge)
            named += ": " + platform::SizeOverCeiling(wlpPath, platform::kMaxSceneryFileBytes);
        host.ShowMessage(61209, PanoText(61209) + u"\r\n(" + platform::Utf8ToUtf16(named) + u")");
        return -1;
    }
    if (LoadPanorama(tiles, host) != 0) {
        file = WlpFile{};
        contacts.clear();
        edges.clear();
        obstacles.clear();
        return -1;
    }
    return 0;
}

int CDXPano::LoadPanorama(int tiles, PanoHost& host) {
    if (!ValidPanoTileCount(tiles)) return -1;
    tileCount = tiles;
    PanoTileNames names = MakeTileNames(imagePath, tiles, file.overlayCount);
    std::vector<bool> missing = PlanTiles(names, imagePath, tiles, file.overlayCount);
    bool anyMissing = false;
    for (bool m : missing)
        anyMissing = anyMissing || m;
    if (anyMissing) {
        PanoSplitProgress progress;
        PanoSplitJob job{imagePath, names, tiles, file.overlayCount, missing, 0};
        progress.started = 1;
        std::thread worker(PanoSplitWorker, std::cref(job), std::ref(progress));
        bool completed = host.WaitForSplit(progress, tiles);
        if (!completed) progress.cancel = 1;
        worker.join();
        if (!completed) return -1;
        // A bitmap photo that is there (and no JPEG) is named itself; otherwise the JPEG the pilot has to
        // supply, in the case the scenery gives its name.
        const platform::SplitPathParts parts = platform::SplitPath(imagePath);
        const bool bitmap = !platform::FileExists(names.jpeg) && platform::FileExists(imagePath);
        const std::u16string photo =
            platform::Utf8ToUtf16(parts.fname + (bitmap ? parts.ext : std::string(".jpg")));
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
    }
    for (const std::string& t : names.tiles)
        if (!platform::FileExistsNotEmpty(t)) {
            platform::SplitPathParts parts = platform::SplitPath(t);
            host.ShowMessage(61209, PanoText(61209) + u"\r\n(" + Widen(parts.fname) + u")");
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
            platform::SplitPathParts parts = platform::SplitPath(path);
            host.ShowMessage(61209, PanoText(61209) + u"\r\n(" + Widen(parts.fname) + u")");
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
    return 0;
}
