#include "editor/EditorStartup.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "modeldata/Undo.h"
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

RecoveryResult RecoverLastSession(const std::string& texturePath) {
    RecoveryResult out;
    out.undoFile = FindNewestUndoFile();
    if (out.undoFile.empty()) return out;
    out.found = true;
    auto copyTo = [&](const std::string& to) {
        return platform::CopyFileKeepTime(out.undoFile, to, false) && platform::FileExists(to);
    };
    out.path = out.intended = texturePath + "Wiederhergestellt.mop";
    if ((out.copied = copyTo(out.path))) return out;
    // A removed stick or a renamed project folder: the working folder is always there.
    out.path = "Wiederhergestellt.mop";
    if ((out.copied = copyTo(out.path))) {
        out.elsewhere = true;
        return out;
    }
    out.path.clear();
    // The undo history's reset at start deletes every undo file: this one is moved out of its way.
    out.kept = out.undoFile;
    const std::string aside = out.undoFile + ".bak";
    std::error_code ec;
    std::filesystem::rename(platform::ResolvePath(out.undoFile), platform::ResolvePath(aside), ec);
    if (!ec) out.kept = aside;
    return out;
}
