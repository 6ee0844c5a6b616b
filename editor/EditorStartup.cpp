#include "editor/EditorStartup.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <span>

#include "modeldata/ModelRecord.h"
#include "modeldata/ProjectFile.h"
#include "modeldata/Undo.h"
#include "platform/base/FileRead.h"
#include "platform/base/Paths.h"

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

CommandLineChoice DecideCommandLine(const std::vector<std::string>& args) {
    CommandLineChoice out;
    std::string path;
    for (const std::string& a : args) {
        if (!path.empty()) path += ' ';
        path += a;
    }
    path.erase(std::remove(path.begin(), path.end(), '"'), path.end());
    while (!path.empty() && (path.back() == ' ' || path.back() == '\t'))
        path.pop_back();
    const std::string lower = Lower(path);
    if (EndsWith(lower, ".mod"))
        out.kind = StartKind::Model;
    else if (EndsWith(lower, ".mop"))
        out.kind = StartKind::Project;
    if (out.kind != StartKind::None) out.path = path;
    return out;
}

bool ColourDepthAccepted(int bits) {
    return bits == 16 || bits == 24 || bits == 32;
}

std::string UserLanguageName(int languageId) {
    switch (languageId & 0x3FF) {
    case 7:
        return "deutsch";
    case 12:
        return "francaise";
    case 16:
        return "italian";
    case 17:
        return "japanese";
    default:
        return "english";
    }
}

LanguageChoice ChooseLanguage(const std::vector<std::string>& names, const std::string& stored,
                              int languageId) {
    LanguageChoice out;
    if (names.size() < 2) return out;
    out.run = true;
    out.insertMenu = true;
    auto find = [&](const std::string& name) {
        int found = -1;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (Lower(names[i]) == Lower(name))
                found = static_cast<int>(i); // every equal entry: the last wins
        return found;
    };
    if (stored.empty()) {
        std::string name = UserLanguageName(languageId);
        if (find(name) < 0) name = "deutsch";
        if (Lower(name) != "deutsch") out.setIndex = find(name);
    } else if (Lower(stored) == "deutsch") {
        if (find("deutsch") < 0) out.setIndex = 0;
    } else {
        out.setIndex = find(stored);
    }
    return out;
}

namespace {

std::string Bytes(const std::string& path) {
    std::string out;
    if (platform::ReadFileBounded(path, out, platform::kMaxProjectFileBytes) != platform::ReadStatus::Ok)
        out.clear();
    return out;
}

// The name of the multi-view drawing a project file names, empty when it names none or is unreadable.
std::string DrawingOf(const std::string& bytes) {
    auto record = std::make_unique<ModelRecord>();
    ProjectData data;
    std::vector<std::string> tex;
    if (!ParseProject(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), *record,
                      data, tex, nullptr))
        return {};
    const platform::SplitPathParts parts = platform::SplitPath(data.bitmapName);
    return parts.fname + parts.ext;
}

} // namespace

std::string RecoveryCopyName(int n) {
    return n <= 1 ? "Wiederhergestellt.mop" : "Wiederhergestellt" + std::to_string(n) + ".mop";
}

RecoveryResult RecoverLastSession(const std::string& texturePath) {
    RecoveryResult out;
    out.undoFile = FindNewestUndoFile();
    if (out.undoFile.empty()) return out;
    out.found = true;
    const std::string state = Bytes(out.undoFile);
    out.drawing = DrawingOf(state);
    // An earlier copy may be the only place an earlier last state lies: a name is taken only while it
    // is free, or holds this very state.
    auto copyInto = [&](const std::string& folder) {
        for (int n = 1; n <= kRecoveryCopies; ++n) {
            const std::string to = folder + RecoveryCopyName(n);
            std::error_code ec;
            if (std::filesystem::exists(platform::ResolvePath(to), ec)) {
                if (!state.empty() && platform::FileExists(to) && Bytes(to) == state) return to;
                continue;
            }
            if (platform::CopyFileKeepTime(out.undoFile, to, true) && platform::FileExists(to)) return to;
            if (!platform::FolderExists(folder.empty() ? "." : folder)) return std::string();
        }
        return std::string();
    };
    out.intended = texturePath + RecoveryCopyName(1);
    out.path = copyInto(texturePath);
    // A removed stick or a renamed project folder: the working folder is always there.
    if (out.path.empty() && !texturePath.empty()) {
        out.path = copyInto("");
        out.elsewhere = !out.path.empty();
    }
    if ((out.copied = !out.path.empty())) return out;
    out.kept = SetAsideUndoFile(out.undoFile);
    return out;
}

std::string SetAsideUndoFile(const std::string& undoFile) {
    // Out of the undo history's way (its reset deletes every undo file), under a name no earlier one has.
    for (int n = 1; n <= 99; ++n) {
        const std::string aside = undoFile + (n == 1 ? std::string() : "." + std::to_string(n)) + ".bak";
        std::error_code ec;
        if (std::filesystem::exists(platform::ResolvePath(aside), ec)) continue;
        std::filesystem::rename(platform::ResolvePath(undoFile), platform::ResolvePath(aside), ec);
        if (!ec) return aside;
        break;
    }
    return undoFile;
}
