/*
 * Decides how the editor starts: it turns the command line into a model or project path, checks
 * the screen's colour depth, picks a language pack, and recovers the undo file a session left
 * behind. RecoverLastSession reads the newest undo file through ReadState and decides whether it
 * holds anything to keep. If it does, it reuses an earlier copy with the same bytes, or copies the
 * file into the texture folder or else the working folder, and sets the undo file aside when the
 * copy cannot open. ReportRecovery turns that result into the user's text. The pending-copy
 * helpers maintain the settings' list of recovered copies not yet opened, and ToqSettingFault
 * checks a value against the room ToqSettingsKeys gives its key.
 */
#include "editor/EditorStartup.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <span>

#include "editor/EditorCommands.h"
#include "modeldata/ModelRecord.h"
#include "modeldata/ProjectFile.h"
#include "modeldata/Undo.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileRead.h"
#include "platform/base/Paths.h"

namespace {

// Lowers byte by byte; the cast to unsigned char keeps bytes above 127 from reaching tolower as
// negative values.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

// The arguments are joined with single blanks because a path with blanks may arrive split:
// {"C:\My", "Model.MOD"} becomes "C:\My Model.MOD". Lowered, that ends in ".mod", so the kind is
// Model and the path keeps its case.
CommandLineChoice DecideCommandLine(const std::vector<std::string>& args) {
    CommandLineChoice out;
    std::string path;
    for (const std::string& a : args) {
        if (!path.empty()) path += ' ';
        path += a;
    }
    // Every quote is removed wherever it stands; then trailing blanks and tabs are dropped, while
    // leading ones stay.
    path.erase(std::remove(path.begin(), path.end(), '"'), path.end());
    while (!path.empty() && (path.back() == ' ' || path.back() == '\t'))
        path.pop_back();
    const std::string lower = Lower(path);
    if (EndsWith(lower, ".mod"))
        out.kind = StartKind::Model;
    else if (EndsWith(lower, ".mop"))
        out.kind = StartKind::Project;
    // Any other ending leaves kind None and path empty.
    if (out.kind != StartKind::None) out.path = path;
    return out;
}

bool ColourDepthAccepted(int bits) {
    return bits == 16 || bits == 24 || bits == 32;
}

// Only the low ten bits decide. Every id not listed, 0 included, gives "english".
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
    // With fewer than two packs nothing runs: run and insertMenu stay false and setIndex stays -1.
    if (names.size() < 2) return out;
    out.run = true;
    out.insertMenu = true;
    // Compares case-insensitively and returns the last matching index, or -1 when no name matches.
    auto find = [&](const std::string& name) {
        int found = -1;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (Lower(names[i]) == Lower(name))
                found = static_cast<int>(i); // every equal entry: the last wins
        return found;
    };
    // With nothing stored, the user's language is used when a pack carries its name, else German,
    // and German never sets an index. Example: id 12 with packs {"deutsch","francaise"} gives
    // setIndex 1; with {"deutsch","english"} there is no "francaise", so the name falls back to
    // deutsch and setIndex stays -1.
    if (stored.empty()) {
        std::string name = UserLanguageName(languageId);
        if (find(name) < 0) name = "deutsch";
        if (Lower(name) != "deutsch") out.setIndex = find(name);
    } else if (Lower(stored) == "deutsch") {
        // A stored German choice switches to pack 0 only when no pack is named deutsch.
        if (find("deutsch") < 0) out.setIndex = 0;
    } else {
        // Any other stored name switches to its pack, or stays -1 when no pack carries it.
        out.setIndex = find(stored);
    }
    return out;
}

namespace {

namespace fs = std::filesystem;

// A project file as read: its bytes and, where they parse, what they hold.
struct StateRead {
    platform::ReadStatus read = platform::ReadStatus::CannotRead;
    std::string bytes;
    bool parsed = false;
    std::unique_ptr<ModelRecord> record;
    ProjectData data;
    std::vector<std::string> tex;
};

// When the read is not Ok, bytes stay empty, parsed stays false and record stays null; EmptyModel
// and DrawingOf check parsed before they touch record.
StateRead ReadState(const std::string& path) {
    StateRead s;
    s.read = platform::ReadFileBounded(path, s.bytes, platform::kMaxProjectFileBytes);
    if (s.read != platform::ReadStatus::Ok) {
        s.bytes.clear();
        return s;
    }
    s.record = std::make_unique<ModelRecord>();
    // A short file opens with what it holds: it is a state as any other.
    ProjectPart missing = ProjectPart::Complete;
    s.parsed = ParseProject(std::span(reinterpret_cast<const std::uint8_t*>(s.bytes.data()), s.bytes.size()),
                            *s.record, s.data, s.tex, nullptr, &missing);
    return s;
}

bool HoldsBytes(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    // The size check comes first, so only a file of equal size is read and compared in full. An
    // error from either filesystem call gives false.
    if (!fs::is_regular_file(platform::ResolvePath(path), ec) ||
        fs::file_size(platform::ResolvePath(path), ec) != bytes.size() || ec)
        return false;
    std::string held;
    return platform::ReadFileBounded(path, held, platform::kMaxProjectFileBytes) ==
               platform::ReadStatus::Ok &&
           held == bytes;
}

// Nothing to keep: no point, group, object or texture, no drawing and no view.
bool EmptyModel(const StateRead& s) {
    if (!s.parsed) return false;
    const ModelRecord& m = *s.record;
    if (m.pointCount != 0 || m.groupCount != 0 || m.objectCount != 0 || m.textureCount != 0 ||
        !s.data.bitmapName.empty())
        return false;
    // A view slot with any nonzero code counts as content.
    for (int v = 0; v < VIEW_SLOTS; ++v)
        if (s.data.ViewCode(v) != 0) return false;
    return true;
}

// The name of the multi-view drawing a project names, empty when it names none or is unreadable.
std::string DrawingOf(const StateRead& s) {
    if (!s.parsed) return {};
    // Only the name and extension are kept, because a copy opened from its own path looks for its
    // drawing in its own folder.
    const platform::SplitPathParts parts = platform::SplitPath(s.data.bitmapName);
    return parts.fname + parts.ext;
}

std::string FolderOf(const std::string& path) {
    const platform::SplitPathParts parts = platform::SplitPath(path);
    return parts.drive + parts.dir;
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(platform::ResolvePath(path), ec);
}

bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code ec;
    // An empty path stands for the working folder. equivalent gives false on an error, so a folder
    // that cannot be resolved counts as different.
    return fs::equivalent(platform::ResolvePath(a.empty() ? "." : a),
                          platform::ResolvePath(b.empty() ? "." : b), ec);
}

// Copies `state`'s file into the first free name of a copy in `folder`; `full` when every name is taken.
std::string CopyInto(const std::string& undoFile, const std::string& folder, bool& full) {
    // Returns the new copy's path, or empty with full telling whether every name was already
    // taken.
    full = false;
    int taken = 0;
    // Names 1 to kRecoveryCopies are tried in order; an existing name is counted and skipped.
    for (int n = 1; n <= kRecoveryCopies; ++n) {
        const std::string to = folder + RecoveryCopyName(n);
        std::error_code ec;
        if (fs::exists(platform::ResolvePath(to), ec)) {
            ++taken;
            continue;
        }
        if (platform::CopyFileKeepTime(undoFile, to, true) && platform::FileExists(to)) return to;
        // When the folder itself is gone, the search stops with full false, so the report calls
        // the folder unwritable.
        if (!platform::FolderExists(folder.empty() ? "." : folder)) return {};
    }
    // full only when every name existed; a mix of taken names and failed copies counts as
    // unwritable.
    full = taken == kRecoveryCopies;
    return {};
}

} // namespace

std::string RecoveryCopyName(int n) {
    // n = 1 (and anything below) gives "Wiederhergestellt.mop"; n = 3 gives
    // "Wiederhergestellt3.mop".
    return n <= 1 ? "Wiederhergestellt.mop" : "Wiederhergestellt" + std::to_string(n) + ".mop";
}

std::size_t ToqSettingRoom(std::string_view section, std::string_view key) {
    // A linear search comparing section and key without case; the first match wins.
    for (const platform::ProfileKey& k : ToqSettingsKeys())
        if (platform::EqualsNoCase(k.section, section) && platform::EqualsNoCase(k.key, key))
            return k.maxValueBytes;
    return 0;
}

SettingFault ToqSettingFault(std::string_view section, std::string_view key, std::string_view value) {
    // The checks run in order, so a value with a line break reports LineBreak even when it is also
    // too long.
    if (value.find_first_of("\r\n") != std::string_view::npos) return SettingFault::LineBreak;
    if (!platform::ProfileCanHold(value)) return SettingFault::Characters;
    // Windows-1252 is one byte per character, so the room is counted in characters after
    // conversion, not in UTF-8 bytes. A key that is not listed has room 0.
    if (platform::Utf8ToCp1252(value).size() > ToqSettingRoom(section, key)) return SettingFault::TooLong;
    return SettingFault::None;
}

std::string FullPath(const std::string& path) {
    return platform::FullPathOf(path.empty() ? "." : path);
}

RecoveryResult RecoverLastSession(const std::string& texturePath, const std::vector<std::string>& pending) {
    RecoveryResult out;
    out.undoFile = FindNewestUndoFile();
    if (out.undoFile.empty()) return out;
    out.found = true;
    // The copies of earlier recoveries still to be opened, as far as they are there, each named once.
    const auto namePending = [&] {
        for (const std::string& copy : pending)
            if (IsFile(copy) && !SameFile(copy, out.path) && !SameFile(copy, out.earlier))
                out.pending.push_back(copy);
    };
    const StateRead state = ReadState(out.undoFile);
    out.drawing = DrawingOf(state);
    out.intended = texturePath + RecoveryCopyName(1);
    // Where the copy belongs, then the working folder, which is always there.
    std::vector<std::string> folders{texturePath};
    // The working folder is added only when it differs from the texture folder; triedWorking is
    // true exactly then.
    if (!texturePath.empty() && !SameFolder(texturePath, "")) folders.push_back("");
    out.triedWorking = folders.size() > 1;
    // Step 0 is the state a run started with or opened, which lies in its file: a run that changed
    // nothing since (since it opened a copy, too) leaves nothing to restore, nor does an empty model.
    // A display switch changes step 0 without a step: that state lies in no file.
    // The work of an earlier session lies in the copy restored last.
    const std::string stepFile = platform::SplitPath(out.undoFile).fname;
    out.unchanged = stepFile == "Undo0" && !StepZeroChanged();
    // Empty is tested only when the state is not unchanged, so the two flags never hold together.
    out.empty = !out.unchanged && EmptyModel(state);
    if (out.unchanged || out.empty) {
        fs::file_time_type newest;
        for (const std::string& folder : folders)
            for (int n = 1; n <= kRecoveryCopies; ++n) {
                const std::string copy = folder + RecoveryCopyName(n);
                std::error_code ec;
                const fs::file_time_type t = fs::last_write_time(platform::ResolvePath(copy), ec);
                // The first copy found is always taken; after that, a copy replaces it unless it
                // is older, so of two copies with equal times the later one in the search wins.
                if (ec || !IsFile(copy) || (!out.earlier.empty() && t < newest)) continue;
                newest = t;
                out.earlier = copy;
            }
        namePending();
        return out;
    }
    // An earlier copy of this very state is the copy.
    for (const std::string& folder : folders) {
        for (int n = 1; n <= kRecoveryCopies && out.path.empty(); ++n) {
            const std::string copy = folder + RecoveryCopyName(n);
            // A state that could not be read has no bytes and never matches a copy.
            if (!state.bytes.empty() && HoldsBytes(copy, state.bytes)) out.path = copy;
        }
        if (!out.path.empty()) break;
    }
    out.reused = !out.path.empty();
    for (std::size_t i = 0; i < folders.size() && out.path.empty(); ++i) {
        bool full = false;
        out.path = CopyInto(out.undoFile, folders[i], full);
        // A failed folder records whether its names were all taken: index 0 sets intendedFull,
        // index 1 sets workingFull.
        if (out.path.empty()) (i == 0 ? out.intendedFull : out.workingFull) = full;
        // Set on every pass, so elsewhere ends true only when the copy went into the working
        // folder.
        out.elsewhere = !out.path.empty() && i > 0;
    }
    out.copied = !out.path.empty();
    if (out.copied) {
        // The fault comes from how the undo file itself was read: TooLarge before any other read
        // failure, then a failed parse. It applies to a reused copy too, which holds the same
        // bytes.
        out.fault = state.read == platform::ReadStatus::TooLarge ? RecoveryFault::TooLarge
                    : state.read != platform::ReadStatus::Ok     ? RecoveryFault::Unreadable
                    : !state.parsed                              ? RecoveryFault::Damaged
                                                                 : RecoveryFault::None;
        // Opened as the project of its own path, the copy finds its drawing beside itself.
        const bool drawingThere =
            out.drawing.empty() || platform::FileExists(FolderOf(out.path) + out.drawing);
        out.canOpen = out.fault == RecoveryFault::None && drawingThere;
    }
    // The state stays until it has opened: the undo history about to start deletes every undo file.
    if (!out.canOpen) out.kept = SetAsideUndoFile(out.undoFile);
    namePending();
    return out;
}

bool SameFile(const std::string& a, const std::string& b) {
    // An empty path never matches. equivalent needs both files to exist; otherwise the two full
    // paths are compared as text.
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    if (fs::equivalent(platform::ResolvePath(a), platform::ResolvePath(b), ec)) return true;
    return FullPath(a) == FullPath(b);
}

std::vector<std::string> PendingCopies(const platform::Profile& profile) {
    std::vector<std::string> out;
    // Keys Kopie1 to Kopie9 are read in order and empty values are skipped, so gaps close up.
    for (int n = 1; n <= kPendingCopies; ++n) {
        const std::string copy = profile.GetString("Wiederhergestellt", "Kopie" + std::to_string(n), "");
        if (!copy.empty()) out.push_back(copy);
    }
    return out;
}

std::vector<std::string> WithPendingCopy(std::vector<std::string> pending, const std::string& copy) {
    // Entries naming the same file are removed before the copy goes in front. Example: nine other
    // entries plus the new copy make ten, and the oldest, at the end, is dropped.
    std::erase_if(pending, [&](const std::string& p) { return SameFile(p, copy); });
    pending.insert(pending.begin(), copy);
    if (pending.size() > static_cast<std::size_t>(kPendingCopies)) pending.resize(kPendingCopies);
    return pending;
}

std::vector<std::string> WithoutOpenedCopy(std::vector<std::string> pending, const std::string& opened) {
    // Also drops every entry whose file is no longer a file.
    std::erase_if(pending, [&](const std::string& p) { return !IsFile(p) || SameFile(p, opened); });
    return pending;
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

RecoveryReport ReportRecovery(const RecoveryResult& rec, bool opensCopy, const std::string& asked,
                              const TextOf& text) {
    RecoveryReport r;
    // Without an undo file the report has no text and stop is false.
    if (!rec.found) return r;
    const std::string para = "\r\n\r\n";
    auto folderName = [](const std::string& folder) {
        std::string full = FullPath(folder);
        // A trailing slash is dropped unless the path is that one character.
        if (full.size() > 1 && full.back() == '/') full.pop_back();
        return full;
    };
    // Every copy still to be opened is named until it is: the work in it is saved in no project.
    std::string others;
    if (!rec.pending.empty()) {
        std::string list;
        for (const std::string& copy : rec.pending)
            list += (list.empty() ? "" : "\r\n") + FullPath(copy);
        others = para + FormatText(text(IDS_RECOVERY_PENDING), {list});
    }
    // No copy was needed: the text says why, names the newest earlier copy, and does not stop.
    if (rec.unchanged || rec.empty) {
        r.text = text(IDS_RECOVERY_ABNORMAL) + "\r\n" +
                 text(rec.unchanged ? IDS_RECOVERY_UNCHANGED : IDS_RECOVERY_NOTHING_LOST);
        if (!rec.earlier.empty())
            r.text += para + FormatText(text(IDS_RECOVERY_EARLIER_COPY), {FullPath(rec.earlier)});
        r.text += others;
        return r;
    }
    // Why no copy lies in a folder: its names hold earlier states, or it cannot be written to.
    auto whyNot = [&](const std::string& folder, bool full) {
        // A full folder is explained by naming its highest copy name, which shows that every name
        // up to it is taken.
        return full ? FormatText(text(IDS_RECOVERY_FOLDER_FULL),
                                 {folderName(folder), RecoveryCopyName(kRecoveryCopies)})
                    : FormatText(text(IDS_RECOVERY_FOLDER_UNWRITABLE), {folderName(folder)});
    };
    const std::string intendedFolder = FolderOf(rec.intended);
    if (!rec.copied) {
        r.stop = true;
        r.text = text(IDS_RECOVERY_ABNORMAL) + "\r\n" +
                 FormatText(text(IDS_RECOVERY_FAILED), {FullPath(rec.kept)}) + para +
                 whyNot(intendedFolder, rec.intendedFull);
        // The working folder's reason is added only when that folder was tried.
        if (rec.triedWorking) r.text += "\r\n" + whyNot("", rec.workingFull);
        r.text += para + (rec.drawing.empty() ? text(IDS_RECOVERY_KEPT_OPEN)
                                              : FormatText(text(IDS_RECOVERY_KEPT_DRAWING), {rec.drawing}));
        r.text += others;
        if (opensCopy) r.text += para + text(IDS_RECOVERY_STARTS_EMPTY);
        return r;
    }
    std::string where;
    // Three forms: in the working folder, with the reason the intended folder was not used; a new
    // copy under a numbered name; or simply where the copy lies.
    if (rec.elsewhere)
        where = FormatText(text(IDS_RECOVERED_ELSEWHERE), {FullPath(rec.intended), FullPath(rec.path)}) +
                "\r\n" + whyNot(intendedFolder, rec.intendedFull);
    else if (!rec.reused && rec.path != rec.intended)
        where = FormatText(text(IDS_RECOVERED_RENAMED), {FullPath(rec.path), FullPath(rec.intended)});
    else
        where = FormatText(text(IDS_RECOVERY_SAVED_AS), {FullPath(rec.path)});
    if (rec.canOpen) {
        // When another file opens instead, the text names that file's name and extension and tells
        // how to open the copy later.
        r.text = opensCopy
                     ? text(IDS_RECOVERY) + para + where
                     : text(IDS_RECOVERY_ABNORMAL) + para + where + para +
                           FormatText(text(IDS_RECOVERY_OPEN_LATER),
                                      {platform::SplitPath(asked).fname + platform::SplitPath(asked).ext});
        r.text += others;
        return r;
    }
    r.stop = true;
    std::string problem;
    switch (rec.fault) {
    case RecoveryFault::TooLarge:
        problem = FormatText(text(IDS_RECOVERY_COPY_TOO_LARGE),
                             {platform::SizeOverCeiling(rec.path, platform::kMaxProjectFileBytes)});
        break;
    case RecoveryFault::Unreadable:
        problem = text(IDS_RECOVERY_COPY_UNREADABLE);
        break;
    case RecoveryFault::Damaged:
        problem = text(IDS_RECOVERY_COPY_DAMAGED);
        break;
    // canOpen is false while fault is None, so only the drawing is missing beside the copy.
    case RecoveryFault::None:
        problem =
            FormatText(text(IDS_RECOVERED_NEEDS_DRAWING), {rec.drawing, folderName(FolderOf(rec.path))});
        break;
    }
    r.text = text(IDS_RECOVERY_ABNORMAL) + para + where + "\r\n" + problem + para +
             FormatText(text(IDS_RECOVERY_UNDO_KEPT), {FullPath(rec.kept)}) + others;
    if (opensCopy) r.text += para + text(IDS_RECOVERY_STARTS_EMPTY);
    return r;
}
