// Dropping object textures and merging identical ones. The records and the groups' sources are
// renumbered in one pass and each kept TEX file is renamed once to its new number, so the work grows
// with what is kept, never with the square of the textures (a model may hold 250 of a megabyte each).
#include "modeldata/ModelTools.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "modeldata/ModFile.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ModelServices.h"
#include "modeldata/ModelTexts.h"
#include "platform/base/Paths.h"
#include "platform/rm/Rm.h"

namespace fs = std::filesystem;
using namespace ModelBox;

namespace {

TextureRename& RenameForTests() {
    static TextureRename rename;
    return rename;
}

bool RenameEntry(const fs::path& from, const fs::path& to, std::error_code& ec) {
    ec.clear();
    if (RenameForTests()) return RenameForTests()(from, to, ec);
    fs::rename(from, to, ec);
    return !ec;
}

bool EntryExists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// The failure last shown: a scene build retries at every rebuild and says it once.
std::string& ReportedFailure() {
    static std::string text;
    return text;
}

void ReportMoveFailure(const std::string& file, const std::error_code& ec) {
    const std::string text =
        FormatModelText(mtext::TextureNotMoved,
                        "Die Texturdatei %s kann nicht umbenannt werden:\r\n%s\r\nDie nicht verwendeten "
                        "Texturen bleiben im Modell, die Texturdateien sind unverändert.",
                        file.c_str(), ec.message().c_str());
    if (ReportedFailure() == text) return;
    ReportedFailure() = text;
    Services().Message(mtext::TextureNotMoved, text, MB_OK | MB_ICONSTOP);
}

// Renames the files of the kept slots to their new numbers (slot j takes kept[j]). The dropped files
// below the new count are renamed aside first, so that no rename replaces a file, and removed only
// when all are through; a failed rename undoes the ones before it, leaving the folder as it was.
// A slot whose file is missing leaves its new slot without one.
bool MoveKeptFiles(int count, const std::vector<int>& kept) {
    const int n = static_cast<int>(kept.size());
    std::vector<char> isKept(static_cast<std::size_t>(count), 0);
    for (int k : kept)
        isKept[static_cast<std::size_t>(k)] = 1;
    struct Done {
        fs::path from, to;
    };
    std::vector<Done> done;
    auto move = [&](int slot, const fs::path& to) {
        const fs::path from = platform::ResolvePath(TexFileName(slot));
        if (!EntryExists(from)) return true;
        std::error_code ec;
        if (RenameEntry(from, to, ec)) {
            done.push_back({from, to});
            return true;
        }
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            std::error_code back;
            RenameEntry(it->to, it->from, back);
        }
        ReportMoveFailure(TexFileName(slot), ec);
        return false;
    };
    for (int d = 0; d < n; ++d)
        if (!isKept[static_cast<std::size_t>(d)] && !move(d, platform::NextTemporaryPath(TexFileName(d))))
            return false;
    const std::size_t aside = done.size();
    for (int j = 0; j < n; ++j)
        if (kept[static_cast<std::size_t>(j)] != j &&
            !move(kept[static_cast<std::size_t>(j)], platform::ResolvePath(TexFileName(j))))
            return false;
    for (std::size_t i = 0; i < aside; ++i)
        ::unlink(done[i].to.c_str()); // a folder there is left alone, as a TEX file's delete leaves it
    for (int d = n; d < count; ++d)
        if (!isKept[static_cast<std::size_t>(d)]) platform::DeleteFileAt(TexFileName(d));
    return true;
}

int DrawnType(int type) {
    if (type < GROUP_SKIPPED_FIRST || type > GROUP_SKIPPED_LAST) return type;
    return type == GROUP_SKIPPED_LAST ? GROUP_WHEEL : type - GROUP_SKIPPED_FIRST;
}

// The groups' sources: the dropped slots' sources go (in slot order, as the removal one slot at a
// time took them), the others come down by the number of dropped slots below theirs. A group the
// scene build leaves out while it runs keeps its texture like the others.
void RenumberSources(ModelRecord& m, const std::vector<char>& keep) {
    std::vector<std::int32_t> skipped(static_cast<std::size_t>(m.groupCount), 0);
    for (int i = 0; i < m.groupCount; ++i) {
        skipped[static_cast<std::size_t>(i)] = m.groups[i].GroupType;
        m.groups[i].GroupType = DrawnType(m.groups[i].GroupType);
    }
    const int count = m.textureCount;
    std::vector<int> below(static_cast<std::size_t>(count) + 1, 0); // dropped slots below each slot
    for (int t = 0; t < count; ++t) {
        below[static_cast<std::size_t>(t) + 1] =
            below[static_cast<std::size_t>(t)] + (keep[static_cast<std::size_t>(t)] ? 0 : 1);
        if (!keep[static_cast<std::size_t>(t)]) RemoveTextureSource(m, t + 1);
    }
    auto lower = [&](std::int32_t& source) {
        if (source > 1 && !HasMainTexture(source))
            source -= below[static_cast<std::size_t>(std::min(source - 1, count))];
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
        g.GroupType = skipped[static_cast<std::size_t>(i)];
    }
}

// A hash of the file's first `limit` bytes, read in full pieces so that equal files hash alike; none when
// it cannot be read.
std::optional<std::uint64_t> HashFile(int slot, std::uint64_t limit) {
    const int fd = platform::OpenRegularFile(TexFileName(slot));
    if (fd < 0) return std::nullopt;
    std::uint64_t h = 0xcbf29ce484222325ull;
    char buf[65536];
    for (bool end = false; !end && limit > 0;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buf, limit));
        std::size_t got = 0;
        while (got < want) {
            const ssize_t n = ::read(fd, buf + got, want - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ::close(fd);
                return std::nullopt;
            }
            if (n == 0) {
                end = true;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        limit -= got;
        h = (h ^ std::hash<std::string_view>()(std::string_view(buf, got))) * 0x100000001b3ull;
    }
    ::close(fd);
    return h;
}

// The slots whose key is the same, in runs of two or more, each in slot order; a slot without a key is
// equal to none.
template <class Key> std::vector<std::vector<int>> SameKey(const std::vector<int>& slots, Key key) {
    std::map<std::uint64_t, std::vector<int>> byKey;
    for (int t : slots)
        if (const std::optional<std::uint64_t> k = key(t)) byKey[*k].push_back(t);
    std::vector<std::vector<int>> runs;
    for (auto& [k, run] : byKey)
        if (run.size() > 1) runs.push_back(std::move(run));
    return runs;
}

// Per texture in use, the first texture in use whose file holds the same bytes (itself when none).
// Sizes first, then the first piece of the files that share a size, then the whole of those that share
// that too, then the bytes of those whose hashes agree: a file that differs early is read no further,
// and none is compared with every other.
std::vector<int> FirstOfEqualFiles(const ModelRecord& m) {
    const int count = m.textureCount;
    std::vector<int> first(static_cast<std::size_t>(count)), inUse;
    for (int t = 0; t < count; ++t) {
        first[static_cast<std::size_t>(t)] = t;
        if (m.textures[t].inUse) inUse.push_back(t);
    }
    const auto size = [](int t) { return platform::FileSize(TexFileName(t)); };
    const auto head = [](int t) { return HashFile(t, 65536); };
    const auto whole = [](int t) { return HashFile(t, UINT64_MAX); };
    for (const std::vector<int>& sized : SameKey(inUse, size))
        for (const std::vector<int>& begun : SameKey(sized, head))
            for (const std::vector<int>& hashed : SameKey(begun, whole)) {
                std::vector<int> distinct;
                for (int t : hashed) {
                    bool found = false;
                    for (int d : distinct)
                        if ((found = platform::FilesEqual(TexFileName(d), TexFileName(t)))) {
                            first[static_cast<std::size_t>(t)] = d;
                            break;
                        }
                    if (!found) distinct.push_back(t);
                }
            }
    return first;
}

// Drops the textures whose `keep` entry is 0: the files first, then the records and the sources.
bool DropObjectTextures(ModelRecord& m, const std::vector<char>& keep, bool release) {
    const int count = m.textureCount;
    std::vector<int> kept;
    for (int t = 0; t < count; ++t)
        if (keep[static_cast<std::size_t>(t)]) kept.push_back(t);
    const int n = static_cast<int>(kept.size());
    if (n == count) return true;
    if (!MoveKeptFiles(count, kept)) return false;
    ReportedFailure().clear();
    RenumberSources(m, keep);
    for (int t = 0; t < count; ++t)
        if (release && !keep[static_cast<std::size_t>(t)] && m.textures[t].texture)
            Services().RmRelease(m.textures[t].texture);
    for (int j = 0; j < n; ++j) {
        m.textures[j] = m.textures[kept[static_cast<std::size_t>(j)]];
        m.textureTimes[j] = m.textureTimes[kept[static_cast<std::size_t>(j)]]; // the file keeps its time
    }
    for (int t = n; t < count; ++t) {
        std::memset(static_cast<void*>(&m.textures[t]), 0, sizeof(ModelTexture));
        m.textureTimes[t] = 0;
    }
    m.textureCount = n;
    return true;
}

} // namespace

void SetTextureRenameForTests(TextureRename rename) {
    RenameForTests() = std::move(rename);
}

void RemoveObjectTexture(ModelRecord& m, int t, bool release) {
    if (t < 0 || t >= m.textureCount) return;
    std::vector<char> keep(static_cast<std::size_t>(m.textureCount), 1);
    keep[static_cast<std::size_t>(t)] = 0;
    DropObjectTextures(m, keep, release);
}

bool CompactObjectTextures(ModelRecord& m, bool release) {
    std::vector<char> keep(static_cast<std::size_t>(m.textureCount));
    for (int t = 0; t < m.textureCount; ++t)
        keep[static_cast<std::size_t>(t)] = m.textures[t].inUse ? 1 : 0;
    return DropObjectTextures(m, keep, release);
}

void MergeDuplicateTextures(ModelRecord& m) {
    if (m.textureCount < 2) return;
    const std::vector<int> first = FirstOfEqualFiles(m);
    auto retarget = [&](std::int32_t& source) {
        if (source < 1 || source > m.textureCount) return;
        const int e = first[static_cast<std::size_t>(source - 1)];
        if (e != source - 1) source = e + 1;
    };
    for (int g = 0; g < m.groupCount; ++g) {
        ModelGroup& mg = m.groups[g];
        if (mg.GroupType == GROUP_FACE) {
            retarget(mg.g.f.texture);
        } else if (mg.GroupType == GROUP_THICK_FACE) {
            retarget(mg.g.b.frontTexture);
            retarget(mg.g.b.backTexture);
        } else if (mg.GroupType == GROUP_WHEEL) {
            retarget(mg.g.w.texture);
        }
    }
    for (int t = 0; t < m.textureCount; ++t)
        if (first[static_cast<std::size_t>(t)] != t) m.textures[t].inUse = 0;
    CompactObjectTextures(m, false);
}
