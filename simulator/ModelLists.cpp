#include "simulator/ModelLists.h"

#include "platform/base/Paths.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

std::string CutAtLastDot(const std::string& s) {
    const auto dot = s.rfind('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

void EraseAll(std::string& s, const std::string& what) {
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what))
        s.erase(at, what.size());
}

void ReplaceAll(std::string& s, const std::string& what, const std::string& with) {
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

void ScanModels(const std::string& typeFolder, const std::string& folder, std::vector<std::string>& out) {
    for (const auto& f : platform::FindFiles(folder + "\\*.*"))
        if (f.isFolder) ScanModels(typeFolder, folder + "\\" + f.name, out);
    for (const auto& f : platform::FindFiles(folder + "\\*.MOD")) {
        if (f.isFolder) continue;
        std::string text = folder == typeFolder ? "(TALVER): " + f.name : folder + "\\" + f.name;
        text = CutAtLastDot(text);
        EraseAll(text, typeFolder + "\\");
        out.push_back(text);
    }
}

void ScanSounds(const std::string& typeFolder, const std::string& folder,
                const std::function<std::string(int)>& text, NamePairs& out) {
    for (const auto& f : platform::FindFiles(folder + "\\*.*"))
        if (f.isFolder) ScanSounds(typeFolder, folder + "\\" + f.name, text, out);
    for (const auto& f : platform::FindFiles(folder + "\\*.WAV")) {
        if (f.isFolder) continue;
        const std::string base = CutAtLastDot(f.name);
        if (!base.empty() && base.back() == '_') continue;
        const std::string lower = Lower(base);
        const std::string word = lower == "elektro"    ? text(61284)
                                 : lower == "zweitakt" ? text(61285)
                                 : lower == "viertakt" ? text(61286)
                                                       : base;
        std::string display = folder + "\\" + word, file = folder + "\\" + base;
        EraseAll(display, typeFolder + "\\");
        EraseAll(file, typeFolder + "\\");
        out.emplace_back(display, file);
    }
}

void AddParFiles(const std::string& folder, ParTreeNode& parent, std::vector<std::string>& paths,
                 std::size_t max) {
    for (const auto& f : platform::FindFiles(folder + "\\*.PAR")) {
        if (f.isFolder) continue;
        if (paths.size() >= max) return;
        paths.push_back(folder + "\\" + f.name);
        parent.children.push_back({CutAtLastDot(f.name), static_cast<int>(paths.size()) - 1, {}});
    }
}

void AddFolder(const std::string& typeFolder, std::string folder, ParTreeNode& parent,
               std::vector<std::string>& paths, std::size_t max) {
    folder = Upper(folder);
    if (folder == typeFolder) {
        ParTreeNode own{"(TALVER)", -1, {}};
        AddParFiles(folder, own, paths, max);
        parent.children.push_back(std::move(own));
    }
    for (const auto& f : platform::FindFiles(folder + "\\*.*")) {
        if (!f.isFolder) continue;
        ParTreeNode sub{f.name, -1, {}};
        AddFolder(typeFolder, folder + "\\" + f.name, sub, paths, max);
        parent.children.push_back(std::move(sub));
    }
    if (folder != typeFolder) AddParFiles(folder, parent, paths, max);
}

NamePairs TitledFiles(const std::string& pattern, const std::vector<std::pair<const char*, int>>& known,
                      const std::function<std::string(int)>& text) {
    NamePairs out;
    for (const auto& f : platform::FindFiles(pattern)) {
        if (f.isFolder) continue;
        const std::string title = CutAtLastDot(f.name);
        std::string display = title;
        for (const auto& [name, id] : known)
            if (Lower(title) == name) display = text(id);
        out.emplace_back(display, title);
    }
    return out;
}

} // namespace

std::vector<std::string> ScanModelFiles(const std::string& typeFolder) {
    std::vector<std::string> out;
    ScanModels(typeFolder, typeFolder, out);
    return out;
}

NamePairs ScanSoundFiles(const std::string& typeFolder, const std::function<std::string(int)>& text) {
    NamePairs out;
    ScanSounds(typeFolder, typeFolder, text, out);
    return out;
}

std::string ModelNameFromDisplay(std::string display) {
    ReplaceAll(display, ": ", "\\");
    EraseAll(display, "(TALVER)\\");
    return display;
}

std::string ModelDisplayFromName(const std::string& name) {
    return name.find('\\') == std::string::npos ? "(TALVER): " + name : name;
}

std::string SoundFileFromDisplay(std::string display) {
    ReplaceAll(display, ": ", "\\");
    return display;
}

ParTreeNode ParFileTree(const std::string& typeFolder, const std::string& rootText,
                        std::vector<std::string>& paths, std::size_t maxFiles) {
    ParTreeNode root{rootText, -1, {}};
    paths.clear();
    AddFolder(Upper(typeFolder), typeFolder, root, paths, maxFiles);
    return root;
}

NamePairs SkyNames(const std::function<std::string(int)>& text) {
    return TitledFiles("UMWELT\\*.SKY",
                       {{"nebel", 61275},
                        {"regnerisch", 61276},
                        {"sonnig", 61277},
                        {"wolkig", 61278},
                        {"sonnenuntergang", 61279},
                        {"schwach bewoelkt", 61280}},
                       text);
}

NamePairs RasterNames(const std::function<std::string(int)>& text) {
    NamePairs out =
        TitledFiles("UMWELT\\RASTER\\*.BMP", {{"gitter", 61281}, {"kreuze", 61282}, {"linien", 61283}}, text);
    out.emplace_back(text(61218), "Kein Raster");
    return out;
}

std::string FirstOf(const NamePairs& pairs, const std::string& second) {
    for (const auto& p : pairs)
        if (p.second == second) return p.first;
    return second;
}

std::string SecondOf(const NamePairs& pairs, const std::string& first) {
    for (const auto& p : pairs)
        if (p.first == first) return p.second;
    return first;
}
