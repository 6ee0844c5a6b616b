/*
 * Reads, applies, writes and exports the model record together with its project data. Opening is
 * done in two steps. Load parses a file into a Loaded, based on either the current record or an
 * empty one, and checks the bitmap. Apply then copies the Loaded into m_, writes each texture into
 * its file, decodes it and restores the windows. OpenProject and ReadProject serve user opens,
 * while ReadBack and Reload serve undo files and the export restore point, keeping selections,
 * view settings and unchanged textures through heldTextures_. WriteProject checks the sizes first,
 * then serializes the records around the texture files and writes all pieces atomically.
 */
#include "modeldata/EditorProject.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <strings.h>

#include "modeldata/ModFile.h"
#include "modeldata/ModelServices.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/ModelTools.h"
#include "modeldata/ProjectGeneration.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileRead.h"
#include "platform/base/Numbers.h"
#include "platform/base/Paths.h"
#include "platform/rm/Rm.h"

using namespace ModelBox;

namespace {

// A write that failed: the system's message, then which file and why, where the user finds it.
std::string NotWrittenLine(const std::string& path, int err) {
    // Formats the full path together with the system's text for the given errno value.
    return FormatModelText(mtext::FileNotWritten, "Die Datei %s konnte nicht geschrieben werden (%s).",
                           platform::FullPathOf(path).c_str(), platform::SystemReason(err).c_str());
}

std::string CannotWrite(const std::string& lines) {
    return ModelText(61422, "Die Datei konnte nicht zum Schreiben geöffnet werden.\r\n"
                            "Entfernen Sie zunächst den Schreibschutz.") +
           lines;
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && strncasecmp(s.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// Goes up when a project is applied from a file that is not an undo file, and when a project is
// closed; it is read through ProjectGeneration.
int generation = 0;

bool IsUndoPath(const std::string& path) {
    // The test ignores case, so "UNDO\x.mop" also counts as an undo file; this decides how
    // ReadProject and ReloadProject apply a file.
    return StartsWithNoCase(path, "Undo\\");
}

std::string Folder(const std::string& path) {
    platform::SplitPathParts p = platform::SplitPath(path);
    return p.drive + p.dir;
}

std::string FileNameOf(const std::string& path) {
    platform::SplitPathParts p = platform::SplitPath(path);
    return p.fname + p.ext;
}

// The record's copy of the bitmap name (the project stores the application's).
void MirrorBitmapName(ModelRecord& m, const std::string& name) {
    // The name is copied with its terminator only when it fits the field; otherwise the field is
    // emptied rather than cut.
    if (name.size() < sizeof m.bitmapName)
        std::memcpy(m.bitmapName, name.c_str(), name.size() + 1);
    else
        m.bitmapName[0] = '\0';
}

void ReleaseObjectTextures(ModelRecord& m) {
    for (ModelTexture& t : m.textures) {
        // Each texture is released and its pointer set to null, so it cannot be released a second
        // time later.
        if (t.texture) Services().RmRelease(t.texture);
        t.texture = nullptr;
    }
}

} // namespace

// Filled by Load and used by Apply. The views in tex point into bytes, so bytes must not change
// while they are in use.
struct EditorProject::Loaded {
    std::unique_ptr<ModelRecord> record = std::make_unique<ModelRecord>();
    ProjectData data;
    std::string bytes;                 // the file as read
    std::vector<std::string_view> tex; // its texture files, within `bytes`
    // Stays Complete unless the parser stops at a missing part.
    ProjectPart missingFrom = ProjectPart::Complete;
    std::string path; // the project as the user knows it
};

namespace {

// What a short project file lacks, from its first missing part on, for the user.
std::string MissingPartsText(ProjectPart first) {
    // A part is listed when it is the first missing one or comes after it in ProjectPart's order.
    // The texture records are also listed whenever the texture files are among the missing parts.
    struct Part {
        ProjectPart part;
        int id;
        const char* german;
    };
    static const Part parts[] = {
        {ProjectPart::Rudders, mtext::PartRudders, "Ruder"},
        {ProjectPart::Rounding, mtext::PartRounding, "Kantenabrundungen, Rauchpunkt, transparente Farbe"},
        {ProjectPart::RotorsAndGear, mtext::PartRotorsAndGear, "Rotoren, Fahrwerk"},
        {ProjectPart::Objects, mtext::PartObjects, "Objekte"},
        {ProjectPart::TextureRecords, mtext::PartTextures, "Objekttexturen"},
        {ProjectPart::MirrorMove, mtext::PartMirrorMove,
         "Einstellung \"Spiegelbildliche Punkte automatisch mitverschieben\""},
        {ProjectPart::ListOrder, mtext::PartListOrder, "Sortierung der Punktliste"},
    };
    std::string text;
    for (const Part& p : parts) {
        // The texture files are the textures; the pool address is nothing the user knows.
        const bool gone =
            p.part >= first || (p.part == ProjectPart::TextureRecords && first <= ProjectPart::TextureFiles);
        if (!gone) continue;
        text += "\r\n - " + ModelText(p.id, p.german);
    }
    return text;
}

} // namespace

std::string EditorProject::GetProjectDir() const {
    // Without a project path, the bitmap's folder is used.
    return Folder(projectPath.empty() ? data.bitmapName : projectPath);
}

std::string EditorProject::GetBitmapPath(const std::string& bitmapName) const {
    // With a project path, the bitmap is always looked for beside the project, and only its file
    // name is kept. Project C:\M\a.mop and bitmap D:\x\b.bmp give C:\M\b.bmp.
    if (projectPath.empty()) return bitmapName;
    return Folder(projectPath) + FileNameOf(bitmapName);
}

std::string EditorProject::GetBitmapPath() const {
    return GetBitmapPath(data.bitmapName);
}

int ProjectGeneration() {
    return generation;
}

std::string EditorProject::MainWindowTitle(const std::string& appTitle, const std::string& path) {
    // A path of C:\M\a.mop gives "<title> - a.mop"; an empty path gives the title alone.
    return path.empty() ? appTitle : appTitle + " - " + FileNameOf(path);
}

// The bitmap name as the project stores it: shortened to what GetBitmapPath needs when the
// held path does not fit its 80-byte field; never cut.
std::string EditorProject::StoredBitmapName(std::string* error) const {
    // The length is measured in CP1252 bytes, not UTF-8, and must stay under BITMAP_NAME_FIELD.
    // The name is tried whole, then as a file name when there is a project path, otherwise
    // relative to the working folder.
    auto fits = [](const std::string& n) { return platform::Utf8ToCp1252(n).size() < BITMAP_NAME_FIELD; };
    const std::string& name = data.bitmapName;
    if (fits(name)) return name;
    if (!projectPath.empty()) {
        std::string file = FileNameOf(name);
        if (fits(file)) return file;
    } else {
        std::error_code ec;
        std::string cwd = platform::ToWindowsSeparators(std::filesystem::current_path(ec).string());
        // The trailing separator makes the prefix match only at a folder boundary, so C:\w does
        // not match C:\wx\b.bmp. With C:\w, the name C:\w\sub\b.bmp is stored as sub\b.bmp.
        if (!cwd.empty() && cwd.back() != '\\') cwd += '\\';
        if (StartsWithNoCase(name, cwd) && fits(name.substr(cwd.size()))) return name.substr(cwd.size());
    }
    // When no form fits, the error receives the full name and the result is empty; WriteProject
    // then refuses to save.
    if (error) *error = name;
    return {};
}

bool EditorProject::WriteProject(const std::string& path) {
    EndViewDefinition();
    ModelServices& s = Services();
    s.CollectWindows(data.windows);
    std::string error;
    std::string stored = StoredBitmapName(&error);
    if (!error.empty()) {
        s.Message(mtext::BitmapPathTooLong,
                  FormatModelText(mtext::BitmapPathTooLong,
                                  "Der Pfad der Mehrseitenansicht\r\n%s\r\nist zu lang, um im "
                                  "Konstruktionsprojekt gespeichert zu werden.",
                                  error.c_str()),
                  MB_OK | MB_ICONSTOP);
        return false;
    }
    std::uint64_t texBytes = 0;
    for (int k = 0; k < m_.textureCount; ++k) {
        // A missing texture is stored empty; one too large for any texture stops the save, so that the
        // project written before stays. It is named once, not again at each undo step and save.
        const std::string file = TexFileName(k);
        const std::uint64_t size = platform::FileSize(file).value_or(0);
        texBytes += size;
        if (size <= kMaxTextureCopyFileBytes) continue;
        // The key is the file and its size, so the same oversized texture is reported once, and a
        // change in its size is reported again.
        if (reportedTooLarge_ != file + "|" + std::to_string(size)) {
            reportedTooLarge_ = file + "|" + std::to_string(size);
            s.Message(mtext::TextureTooLarge,
                      FormatModelText(mtext::TextureTooLarge,
                                      "Die Texturdatei %s ist %s Bytes groß; eine Textur darf höchstens %s "
                                      "Bytes groß sein.\r\nDas Projekt kann nicht gespeichert werden, "
                                      "solange sie so groß ist.",
                                      file.c_str(), std::to_string(size).c_str(),
                                      std::to_string(kMaxTextureCopyFileBytes).c_str()),
                      MB_OK | MB_ICONSTOP);
        }
        // The save stops at the first texture that is too large.
        return false;
    }
    StoreAppSettings(data);
    m_Views.StoreTo(data);
    std::string held = data.bitmapName;
    // The stored form of the bitmap name is used only during serialization; it is set back before
    // any later return.
    data.bitmapName = stored;
    // The records before the textures and what follows them: the textures are copied from their files
    // into the project, never read whole into memory (each undo step writes them all again).
    std::vector<std::uint8_t> head, tail;
    std::vector<std::size_t> texSizes(static_cast<std::size_t>(m_.textureCount), 0);
    std::vector<platform::FilePiece> pieces;
    // The first piece is a placeholder until the head is built.
    pieces.emplace_back(std::string_view()); // the head, once it is made
    // The file's size is known before a texture is opened: the records as they are, the textures' files.
    bool ok = SerializeProjectAround(m_, data, texSizes, head, tail, nullptr);
    const std::uint64_t projected = head.size() + tail.size() + texBytes;
    std::uint64_t written = head.size() + tail.size();
    // Texture files are opened only when the projected size fits; otherwise written covers the
    // records alone, and the check below uses projected.
    if (ok && projected <= ProjectFileLimits::kMaxFileBytes) {
        // One that cannot be read is stored empty; one grown past a texture's size since it was measured
        // too, and the size check below names it.
        std::uint64_t texWritten = 0;
        for (int k = 0; k < m_.textureCount; ++k) {
            pieces.push_back(platform::FilePiece::OfFile(TexFileName(k), kMaxTextureCopyFileBytes));
            texSizes[static_cast<std::size_t>(k)] = static_cast<std::size_t>(pieces.back().Size());
            texWritten += pieces.back().Size();
        }
        // The second pass writes the sizes the opened pieces will actually copy into the records.
        ok = SerializeProjectAround(m_, data, texSizes, head, tail, nullptr);
        written = head.size() + tail.size() + texWritten;
    }
    data.bitmapName = held;
    // Only what the reader takes is written: a larger file would be a project that never opens again.
    const std::uint64_t size = ok ? std::max<std::uint64_t>(projected, written) : 0;
    if (size > ProjectFileLimits::kMaxFileBytes) {
        // The "|size" key cannot be mistaken for a texture's key.
        if (reportedTooLarge_ != "|" + std::to_string(size)) {
            reportedTooLarge_ = "|" + std::to_string(size);
            s.Message(mtext::ProjectTooLarge,
                      FormatModelText(mtext::ProjectTooLarge,
                                      "Das Konstruktionsprojekt %s wäre %s Bytes groß; ein "
                                      "Konstruktionsprojekt kann höchstens %s Bytes groß sein.\r\nEs wurde "
                                      "nicht gespeichert.",
                                      path.c_str(), std::to_string(size).c_str(),
                                      std::to_string(ProjectFileLimits::kMaxFileBytes).c_str()),
                      MB_OK | MB_ICONSTOP);
        }
        return false;
    }
    // After a save that passes the checks, the same fault would be reported again later.
    reportedTooLarge_.clear();
    pieces.front() = platform::FilePiece(std::string_view(reinterpret_cast<const char*>(head.data()), head.size()));
    pieces.emplace_back(std::string_view(reinterpret_cast<const char*>(tail.data()), tail.size()));
    // errno is cleared first, so the message names the reason for this write rather than an older
    // one.
    errno = 0;
    if (!ok || !platform::WriteFileAtomicPieces(path, pieces)) {
        s.Message(61422, CannotWrite("\r\n" + NotWrittenLine(path, errno)), MB_OK | MB_ICONSTOP);
        return false;
    }
    return true;
}

bool EditorProject::SaveProject(const std::string& path) {
    Services().WaitCursor(true);
    bool ok = WriteProject(path);
    Services().WaitCursor(false);
    // The modified flag is cleared only after a successful write.
    if (ok) modified = 0;
    return ok;
}

bool EditorProject::Load(const std::string& path, bool fromReset, Loaded& out, const std::string* as,
                         const MissingBitmapNote& note) {
    ModelServices& s = Services();
    // The old texture views would point into bytes that are about to be overwritten.
    out.tex.clear(); // views into the bytes read before
    std::string& bytes = out.bytes;
    const std::string unreadable = FormatModelText(
        mtext::ProjectUnreadable, "Das Konstruktionsprojekt %s \r\nkann nicht gelesen werden.", path.c_str());
    if (platform::ReadFileBounded(path, bytes, ProjectFileLimits::kMaxFileBytes) !=
        platform::ReadStatus::Ok) {
        s.Message(mtext::ProjectUnreadable, unreadable, MB_OK | MB_ICONSTOP);
        return false;
    }
    out.path = as ? *as : path;
    // For a reset the base is an empty model; otherwise it is a copy of the current record, so a
    // short file keeps today's values for what it lacks.
    if (fromReset)
        ClearModel(*out.record);
    else
        std::memcpy(static_cast<void*>(out.record.get()), &m_, sizeof(ModelRecord));
    out.data = data;
    StoreAppSettings(out.data); // what a short file lacks stays as it is
    std::string error;
    if (!ParseProject(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                      *out.record, out.data, out.tex, &error, &out.missingFrom)) {
        s.Message(mtext::ProjectUnreadable, unreadable, MB_OK | MB_ICONSTOP);
        return false;
    }
    if (!out.data.bitmapName.empty()) {
        // With a new name, the bitmap is looked for beside that name, because projectPath still
        // names the open project.
        const std::string bitmap =
            as ? Folder(*as) + FileNameOf(out.data.bitmapName) : GetBitmapPath(out.data.bitmapName);
        if (!platform::FileExists(bitmap)) {
            s.Message(61423,
                      FormatModelText(61423, "Die Mehrseitenansicht %s \r\nkann nicht geöffnet werden.",
                                      bitmap.c_str()) +
                          (note ? note(bitmap) : std::string()),
                      MB_OK | MB_ICONSTOP);
            return false;
        }
    }
    // An incomplete file is only a warning; the load still succeeds with what was read.
    if (out.missingFrom != ProjectPart::Complete)
        s.Message(mtext::ProjectIncomplete,
                  FormatModelText(mtext::ProjectIncomplete,
                                  "Das Konstruktionsprojekt %s \r\nist unvollständig. Es wurde gelesen, "
                                  "soweit es reicht; es fehlen:%s\r\n\r\nSpeichern Sie es unter einem "
                                  "neuen Namen.",
                                  path.c_str(), MissingPartsText(out.missingFrom).c_str()),
                  MB_OK | MB_ICONEXCLAMATION);
    return true;
}

void EditorProject::Apply(Loaded& loaded, bool undoFile) {
    EndViewDefinition();
    ModelServices& s = Services();
    // While the record is being replaced, the model is marked not ready and the project not
    // loaded; both are set again at the end.
    ModelReady = 0;
    s.SetProjectLoaded(false);
    ReleaseObjectTextures(m_);
    // These pointers came from m_ through the copy in Load. m_'s textures were just released, so
    // without this the copy into m_ would bring back released textures.
    for (ModelTexture& t : loaded.record->textures)
        t.texture = nullptr;
    // The record is replaced whole: the scene built from it (a reset builds the empty model's) goes first.
    ReleaseModel3D(m_);
    TakeSceneHandles(m_, *loaded.record);
    std::memcpy(static_cast<void*>(&m_), loaded.record.get(), sizeof(ModelRecord));
    data = std::move(loaded.data);
    readInPart = loaded.missingFrom != ProjectPart::Complete;
    ApplyAppSettings(data);
    std::vector<std::string> viewsLeftOut;
    m_Views.LoadFrom(data, nullptr, &viewsLeftOut); // checked by the parser
    MirrorBitmapName(m_, data.bitmapName);
    // The TEX folder is created before any texture file is written.
    if (m_.textureCount > 0) platform::CreateFolder("TEX");
    std::string unreadable, notWritten;
    for (int k = 0; k < m_.textureCount; ++k) {
        const std::string file = TexFileName(k);
        // Undo and redo read the same textures again and again: an identical file stays.
        bool unchanged = false;
        errno = 0;
        // The texture is written only when it differs; unchanged reports an identical file that is
        // already there.
        if (!platform::WriteDerivedFile(file, loaded.tex[k], nullptr, &unchanged)) {
            // Told once, below: the first named (the others lie in its folder), so that the box fits.
            if (notWritten.empty()) notWritten = "\r\n" + NotWrittenLine(file, errno);
            continue;
        }
        // A held texture exists only during Reload. After a plain open the list is empty, so the
        // slot test fails and the texture is decoded from the bytes.
        if (unchanged && TakeHeldTexture(k, file)) continue;
        // The file holds the project's bytes now: they are decoded as they are, not read back.
        const TextureFault fault = LoadWrittenSlotTexture(m_, file, k, loaded.tex[k]);
        if (fault != TextureFault::None)
            unreadable += "\r\n - " + file + " (" + TextureFaultText(fault, file) + ")";
    }
    // Held textures that were not taken are released; the taken ones were set to null in
    // TakeHeldTexture.
    for (HeldTexture& h : heldTextures_)
        if (h.texture) s.RmRelease(h.texture);
    heldTextures_.clear();
    if (!notWritten.empty()) s.Message(61422, CannotWrite(notWritten), MB_OK | MB_ICONSTOP);
    // Said when the project is opened; its undo steps and the restore after an export hold the same textures.
    if (!unreadable.empty() && !undoFile)
        s.Message(
            mtext::ProjectTextureUnreadable,
            FormatModelText(mtext::ProjectTextureUnreadable,
                            "Im Konstruktionsprojekt %s können diese Texturen nicht gelesen werden:%s\r\n"
                            "Ihre Flächen werden ohne sie gezeigt; das Projekt behält sie.",
                            loaded.path.c_str(), unreadable.c_str()),
            MB_OK | MB_ICONEXCLAMATION);
    // Only a real open restores the stored window placements, fitted to the main client area once
    // its size is known.
    if (!undoFile) {
        s.WindowsAsStored(data.windows);
        int w = 0, h = 0;
        s.MainClientSize(w, h);
        if (w > 0 && h > 0) {
            ProjectWindows& win = data.windows;
            if (win.bitmapWindow.exists) FitWindowPlacement(win.bitmapWindow.placement, w, h);
            if (win.view3D.exists) FitWindowPlacement(win.view3D.placement, w, h);
            for (StoredWindow& v : win.views)
                if (v.exists) FitWindowPlacement(v.placement, w, h);
        }
    }
    s.ApplyWindows(data.windows, undoFile);
    // Undo files do not count as a new project.
    if (!undoFile) ++generation;
    s.UpdateAllPages();
    s.SetProjectLoaded(true);
    ModelReady = 1;
    if (!undoFile) {
        // A project read anew selects no point: the views and the point page agree on none.
        m_Views.selectedPoint = -1;
        if (m_Views.hooks.pointPageSelect) m_Views.hooks.pointPageSelect(-1);
    }
    if (!viewsLeftOut.empty()) {
        // The drawing was cut or shrunk since the views were drawn on it: the next save no longer has them.
        std::string names;
        for (const std::string& n : viewsLeftOut)
            names += "\r\n - " + n;
        s.Message(mtext::ViewsLeftOut,
                  FormatModelText(mtext::ViewsLeftOut,
                                  "Die Mehrseitenansicht %s ist kleiner als die Ansichten, die auf ihr "
                                  "festgelegt wurden.\r\nDiese Ansichten liegen außerhalb und wurden "
                                  "weggelassen:%s",
                                  GetBitmapPath().c_str(), names.c_str()),
                  MB_OK | MB_ICONEXCLAMATION);
    }
}

// projectPath changes only after Load succeeds; whether the file is an undo file is decided from
// its path.
bool EditorProject::ReadProject(const std::string& path, const std::string* as,
                                const MissingBitmapNote& note) {
    Loaded loaded;
    if (!Load(path, false, loaded, as, note)) return false;
    if (as) projectPath = *as;
    Services().WaitCursor(true);
    Apply(loaded, IsUndoPath(path));
    Services().WaitCursor(false);
    return true;
}

bool EditorProject::OpenProject(const std::string& path, const std::string* as,
                                const MissingBitmapNote& note) {
    ModelServices& s = Services();
    // Window updates are locked while the project is read and applied.
    s.LockWindowUpdates(true);
    bool ok = ReadProject(path, as, note);
    s.LockWindowUpdates(false);
    if (!ok) return false;
    modified = 0;
    modelSnapshot.pointCount = 0; // forces a rebuild
    s.RefreshModel3D();
    return true;
}

int EditorProject::SaveModified() {
    // Nothing is asked when there are no changes, and IDNO lets the caller go on.
    if (!modified) return IDNO;
    int answer = Services().Message(61421, ModelText(61421, "Möchten Sie die Änderungen speichern ?"),
                                    MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return IDCANCEL;
    if (answer == IDNO) return IDNO;
    // Without a path the Save As dialog runs. Only a successful save gives IDYES.
    bool saved = projectPath.empty() ? Services().RunSaveAs() : SaveProject(projectPath);
    return saved ? IDYES : IDCANCEL; // a failed save must not let the changes go
}

bool EditorProject::CloseProject() {
    // Cancel, or a failed save, leaves the project open.
    if (SaveModified() == IDCANCEL) return false;
    ModelServices& s = Services();
    ResetModel();
    projectPath.clear();
    s.SetMainWindowTitle(MainWindowTitle(s.LoadString(IDS_APP_TITLE), ""));
    modified = 0;
    data.ViewFlags = 287;
    InitModel(m_);
    ++generation;
    s.UpdateAllPages();
    s.RefreshModel3D();
    return true;
}

// Reload passes true, so the view and bitmap windows survive. Closing passes the default and
// closes them.
void EditorProject::ResetModel(bool keepViewWindows) {
    EndViewDefinition();
    ModelServices& s = Services();
    ReleaseObjectTextures(m_);
    ReleaseModel3D(m_);
    // The bitmap window stays with the view windows, and with it the photo's texture and size it gave
    // the record: a reload that kept the window but lost them would draw photo-textured faces white.
    platform::rm::RmTexture* const photoTexture = m_.bitmapTexture;
    const int photoWidth = m_.bitmapWidth, photoHeight = m_.bitmapHeight;
    ClearModel(m_);
    if (keepViewWindows) {
        m_.bitmapTexture = photoTexture;
        m_.bitmapWidth = photoWidth;
        m_.bitmapHeight = photoHeight;
    }
    if (!keepViewWindows) {
        s.DeleteAllViews();
        m_Views.DeleteAllViews();
        m_Views.Clear();
    }
    // The stored views and window placements are cleared in both cases.
    std::fill(data.views.begin(), data.views.end(), 0);
    for (StoredWindow& v : data.windows.views)
        v = StoredWindow{};
    if (!keepViewWindows) s.CloseBitmapWindow();
    data.windows.bitmapWindow = StoredWindow{};
    data.bitmapName.clear();
    s.ClearPointList();
    s.RefreshModel3D();
}

bool EditorProject::ReloadProject(const std::string& path) {
    const std::shared_ptr<Loaded> loaded = ReadBack(path);
    // Nothing was applied yet, so a failed read changes nothing.
    if (!loaded) return false; // the model stays as it is
    Reload(*loaded, IsUndoPath(path));
    return true;
}

// The base is an empty model (fromReset), and the message for a missing bitmap is always the given
// note.
std::shared_ptr<EditorProject::Loaded> EditorProject::ReadBack(const std::string& path,
                                                               const std::string& missingBitmapNote) {
    ModelServices& s = Services();
    s.WaitCursor(true);
    auto loaded = std::make_shared<Loaded>();
    const bool ok = Load(path, true, *loaded, nullptr, [&](const std::string&) { return missingBitmapNote; });
    s.WaitCursor(false);
    if (!ok) return nullptr;
    return loaded;
}

void EditorProject::Reload(Loaded& loaded, bool undoFile) {
    ModelServices& s = Services();
    s.WaitCursor(true);
    PageSelections selections;
    s.GetPageSelections(selections);
    // The view flags, the view basis and the gear position are saved, because applying the file
    // overwrites them; they are set back after Apply.
    const int viewFlags = data.ViewFlags;
    const Basis basis = m_.viewBasis;
    const float gearPosition = m_.gearPosition;
    s.LockWindowUpdates(true);
    for (HeldTexture& h : heldTextures_)
        if (h.texture) s.RmRelease(h.texture);
    heldTextures_.clear();
    // Each texture is moved into the held list together with its colour key and file time, and its
    // slot is set to null, so ResetModel does not release it and Apply can reuse it.
    for (int k = 0; k < m_.textureCount; ++k) {
        ModelTexture& t = m_.textures[k];
        heldTextures_.push_back({t.texture, t.transparent, t.keyR, t.keyG, t.keyB, m_.textureTimes[k]});
        t.texture = nullptr; // held, not released with the model
    }
    // Keeps the windows and the photo texture through the reset.
    ResetModel(true);
    Apply(loaded, undoFile);
    s.RestorePageSelections(selections);
    s.LockWindowUpdates(false);
    data.ViewFlags = viewFlags;
    m_.viewBasis = basis;
    m_.gearPosition = gearPosition;
    s.RefreshModel3D();
    s.WaitCursor(false);
}

// The held entry at the same index as the slot is used only when its colour key and transparency
// match and the file time is still the one it was loaded with. A changed key colour means the
// texture is decoded again.
bool EditorProject::TakeHeldTexture(int slot, const std::string& file) {
    if (slot >= static_cast<int>(heldTextures_.size())) return false;
    HeldTexture& h = heldTextures_[static_cast<std::size_t>(slot)];
    ModelTexture& t = m_.textures[slot];
    // Loaded from this file as it is now (not edited since), with the same colour key.
    if (!h.texture || h.transparent != t.transparent || h.keyR != t.keyR || h.keyG != t.keyG ||
        h.keyB != t.keyB || platform::FileTimeSeconds(file) != h.time)
        return false;
    if (t.texture) Services().RmRelease(t.texture);
    t.texture = h.texture;
    h.texture = nullptr;
    m_.textureTimes[slot] = h.time;
    return true;
}

// The budget is the model's texture bytes without this slot's old size, plus the new file size.
// With 900 bytes in total, an old slot of 100, a new file of 300 and a limit of 1000, the sum is
// 800 + 300 = 1100, so the edit is refused and the old file is written back. A missing file counts
// as 0.
bool EditorProject::TakeEditedTexture(int slot) {
    if (slot < 0 || slot >= m_.textureCount) return false;
    ModelServices& s = Services();
    const std::string file = TexFileName(slot);
    const std::uint64_t size = platform::FileSize(file).value_or(0);
    const std::uint64_t held =
        ModelTextureBytes(m_) - static_cast<std::uint64_t>(std::max(0, m_.textures[slot].fileSize));
    if (held + size <= ProjectFileLimits::kMaxTextureBytes) {
        LoadObjectTexture(m_, file, slot);
        m_.textures[slot].fileSize = static_cast<std::int32_t>(size);
        return true;
    }
    RestoreTextureFile(slot);
    m_.textureTimes[slot] = platform::FileTimeSeconds(file).value_or(0); // not taken again for this edit
    s.Message(mtext::TextureEditOverModel,
              FormatModelText(mtext::TextureEditOverModel,
                              "Die Textur %s ist jetzt %s Bytes groß; mit ihr hielte das Modell %s Bytes an "
                              "Objekttexturen,\r\nes kann aber höchstens %s Bytes halten. Sie wurde nicht "
                              "übernommen; das Modell behält die bisherige Textur.",
                              file.c_str(), std::to_string(size).c_str(), std::to_string(held + size).c_str(),
                              std::to_string(ProjectFileLimits::kMaxTextureBytes).c_str()),
              MB_OK | MB_ICONSTOP);
    return false;
}

// Takes the slot's bytes from the current undo file and writes them back only when their size
// equals the size the model records for that slot; otherwise false is returned and the file is
// left alone.
bool EditorProject::RestoreTextureFile(int slot) {
    std::string bytes;
    if (platform::ReadFileBounded(UndoFileName(undo.current), bytes, ProjectFileLimits::kMaxFileBytes) !=
        platform::ReadStatus::Ok)
        return false;
    auto record = std::make_unique<ModelRecord>();
    ClearModel(*record);
    ProjectData d;
    std::vector<std::string> tex;
    if (!ParseProject(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), *record,
                      d, tex, nullptr) ||
        slot >= static_cast<int>(tex.size()) ||
        tex[static_cast<std::size_t>(slot)].size() !=
            static_cast<std::size_t>(std::max(0, m_.textures[slot].fileSize)))
        return false; // the step holds another texture there
    return platform::WriteFileAtomic(TexFileName(slot), tex[static_cast<std::size_t>(slot)]);
}

bool EditorProject::CheckModelForExport() {
    ModelServices& s = Services();
    const ModelRecord& m = m_;
    for (int j = 0; j < m.pointCount; ++j) {
        // For every point with bit 32 set, each other point within 0.01 is checked.
        if (!(m.points[j].SpecialFunction & 32)) continue;
        for (int k = 0; k < m.pointCount; ++k) {
            if (k == j) continue;
            float dx = m.points[k].x - m.points[j].x, dy = m.points[k].y - m.points[j].y,
                  dz = m.points[k].z - m.points[j].z;
            if (std::sqrt(dx * dx + dy * dy + dz * dz) > 0.01f) continue;
            int sf = m.points[k].SpecialFunction;
            // The other point is skipped only when bit 64 is set and bit 32 is not. A special
            // function of 0 or 32 is reported; 64 is not.
            if (!((sf & 32) || !(sf & 96))) continue;
            s.ShowPointPair(j, k);
            std::string text = FormatModelText(
                61474,
                "Die Entfernug des Punktes .%d zu .%d ist sehr gering,       \r\nobwohl .%d nicht zu dem "
                "gleichen "
                "Fahrwerk gehört.              \r\n\r\nMöchten Sie den Export trotzdem ausführen ?\r\n",
                k, j, k);
            // Each close pair asks a question; No stops the export, and Yes goes on to the next
            // pair.
            if (s.Message(61474, text, MB_YESNO | MB_ICONQUESTION) == IDNO) return false;
        }
    }
    auto inRange = [](int sf) { return sf >= 256 && sf <= 61440; };
    // Two points with the same special function in the range 256..61440 must share their
    // reference. Functions of 512 with references 3 and 4 refuse the export.
    for (int j = 0; j < m.pointCount; ++j) {
        int sf = m.points[j].SpecialFunction;
        if (!inRange(sf)) continue;
        for (int k = j + 1; k < m.pointCount; ++k) {
            if (m.points[k].SpecialFunction != sf || m.points[k].reference == m.points[j].reference) continue;
            s.ShowPointPair(j, k);
            s.Message(61475,
                      FormatModelText(
                          61475,
                          "Das Modell kann nicht exportiert werden, da die   \r\nPunkte .%d und .%d bei "
                          "gleicher Sonderfunktion   \r\nunterschiedliche Bezugspunkte haben.   "
                          "\r\n\r\nBerichtigen entweder die Sonderfunktion oder den   \r\nBezugspunkt.\r\n",
                          j, k),
                      MB_OK | MB_ICONSTOP);
            return false;
        }
    }
    // Two points with the same reference from 1 to pointCount - 1 must share their special
    // function; only the first point's function has to be in range.
    for (int j = 0; j < m.pointCount; ++j) {
        int sf = m.points[j].SpecialFunction, r = m.points[j].reference;
        if (!inRange(sf) || !(r > 0 && r < m.pointCount)) continue;
        for (int k = j + 1; k < m.pointCount; ++k) {
            if (m.points[k].reference != r || m.points[k].SpecialFunction == sf) continue;
            s.ShowPointPair(j, k);
            s.Message(61476,
                      FormatModelText(
                          61476,
                          "Das Modell kann nicht exportiert werden, da die   \r\nPunkte .%d und .%d bei "
                          "gleichem Bezugspunkt   \r\nunterschiedliche Sonderfunktionen haben.   "
                          "\r\n\r\nBerichtigen entweder die Sonderfunktion oder den   \r\nBezugspunkt.\r\n",
                          j, k),
                      MB_OK | MB_ICONSTOP);
            return false;
        }
    }
    return true;
}

bool EditorProject::ConfirmUnusedForExport() {
    int c = CountUnusedColours(m_), p = CountUnusedPoints(m_);
    if (c == 0 && p == 0) return true;
    // Each text ends in the question "Möchten Sie den Export trotzdem ausführen ?   ".
    int id;
    std::string text;
    // The text is chosen by singular or plural of each count. The final else is reached only for
    // one unused colour and no unused points.
    if (c > 1 && p > 1) {
        id = 61455;
        text =
            FormatModelText(61455,
                            "Es wurden %d überflüssige Farben   \r\nund %d überflüssige Punkte gefunden.   "
                            "\r\n\r\nMöchten Sie den Export trotzdem ausführen ?   ",
                            c, p);
    } else if (c == 1 && p == 1) {
        id = 61456;
        text = ModelText(61456,
                         "Es wurden eine überflüssige Farbe   \r\nund ein überflüssiger Punkt gefunden.   "
                         "\r\n\r\nMöchten Sie den Export trotzdem ausführen ?   ");
    } else if (c == 1 && p > 1) {
        id = 61457;
        text =
            FormatModelText(61457,
                            "Es wurden eine überflüssige Farbe   \r\nund %d überflüssige Punkte gefunden.   "
                            "\r\n\r\nMöchten Sie den Export trotzdem ausführen ?   ",
                            p);
    } else if (c > 1 && p == 1) {
        id = 61458;
        text =
            FormatModelText(61458,
                            "Es wurden %d überflüssige Farben   \r\nund ein überflüssiger Punkt gefunden.   "
                            "\r\n\r\nMöchten Sie den Export trotzdem ausführen ?   ",
                            c);
    } else if (c == 0 && p > 1) {
        id = 61459;
        text = FormatModelText(61459,
                               "Es wurden %d überflüssige Punkte gefunden.   \r\n"
                               "Möchten Sie den Export trotzdem ausführen ?   ",
                               p);
    } else if (c > 1 && p == 0) {
        id = 61460;
        text = FormatModelText(61460,
                               "Es wurden %d überflüssige Farben gefunden.   \r\n"
                               "Möchten Sie den Export trotzdem ausführen ?   ",
                               c);
    } else if (c == 0 && p == 1) {
        id = 61461;
        text = ModelText(61461, "Es wurde ein überflüssiger Punkt gefunden.   \r\n"
                                "Möchten Sie den Export trotzdem ausführen ?   ");
    } else {
        id = 61462;
        text = ModelText(61462, "Es wurde eine überflüssige Farbe gefunden.   \r\n"
                                "Möchten Sie den Export trotzdem ausführen ?   ");
    }
    // Only No stops the export.
    return Services().Message(id, text, MB_YESNO | MB_ICONQUESTION) != IDNO;
}

bool EditorProject::ExportMod(const std::string& path) {
    ModelServices& s = Services();
    const std::string tmp = "Undo\\tmp.mop";
    platform::CreateFolder("Undo");
    // The current project is written to a temporary undo file and read back before anything is
    // changed. If either step fails, the export stops with the model untouched.
    if (!WriteProject(tmp)) return false; // without the restore point nothing may be cleaned up
    const std::shared_ptr<Loaded> restore = ReadBack(tmp); // nor with one that would not come back
    if (!restore) {
        platform::DeleteFileAt(tmp);
        return false;
    }
    s.WaitCursor(true);
    // Colour 1 is deleted before colour 0. If colour 0 went first, the old colour 1 would become
    // 0, and the second test would look at the wrong colour.
    if (m_.colourCount > 1 && !ModelIsColourUsed(m_, 1)) ModelDeleteColour(m_, 1);
    if (m_.colourCount > 0 && !ModelIsColourUsed(m_, 0)) ModelDeleteColour(m_, 0);
    if (m_.objectCount == 1 && m_.pointCount > 1 && ModelPointIsFree(m_, 1)) ModelDeletePoint(m_, 1);
    MergeDuplicateTextures(m_);
    MirrorBitmapName(m_, data.bitmapName);
    std::string text, missing;
    bool ok = false;
    double textureScale = 1.0;
    int wheels = 0;
    for (int g = 0; g < m_.groupCount; ++g)
        wheels += m_.groups[g].GroupType == GROUP_WHEEL ? 1 : 0;
    const int simPoints = m_.pointCount + 6 * wheels; // the simulator's reader adds six for each wheel
    const SimMeshCount need = CountSimMesh(SimMeshInputOfExport(m_));
    if (simPoints > SimLimits::MAX_MODEL_P) {
        s.Message(IDS_EXPORT_SIM_POINTS,
                  FormatModelText(IDS_EXPORT_SIM_POINTS, kExportSimPoints, simPoints, SimLimits::MAX_MODEL_P),
                  MB_OK | MB_ICONSTOP);
    } else if (need.exceeded != SimMeshCount::None) {
        const bool groups = need.exceeded == SimMeshCount::GroupInfos;
        s.Message(groups ? IDS_EXPORT_SIM_GROUPS : IDS_EXPORT_SIM_VERTICES,
                  groups ? FormatModelText(IDS_EXPORT_SIM_GROUPS, kExportSimGroups, need.groupInfos,
                                           SIM_MESH_MAX_GROUP_INFOS)
                         : FormatModelText(IDS_EXPORT_SIM_VERTICES, kExportSimVertices, need.vertices,
                                           SIM_MESH_MAX_VERTICES),
                  MB_OK | MB_ICONSTOP);
    } else if (ModWriteFault fault; !(ok = WriteModText(m_, FileNameOf(path), GetBitmapPath(), text, &missing,
                                                        &fault, &textureScale))) {
        if (fault == ModWriteFault::FileTooLarge)
            s.Message(mtext::ModelFileTooLarge,
                      FormatModelText(mtext::ModelFileTooLarge,
                                      "Die Modelldatei wäre %s Bytes groß, die Programme lesen höchstens %s "
                                      "Bytes.\r\nSie wurde nicht geschrieben.",
                                      missing.c_str(), std::to_string(ModFileLimits::kMaxFileBytes).c_str()),
                      MB_OK | MB_ICONSTOP);
        else
            s.Message(mtext::TextureUnreadable,
                      FormatModelText(mtext::TextureUnreadable,
                                      "Die Textur %s \r\nkann nicht gelesen werden.", missing.c_str()),
                      MB_OK | MB_ICONSTOP);
    } else if (errno = 0; !platform::WriteFileAtomic(path, std::string_view(text))) {
        s.Message(61422, CannotWrite("\r\n" + NotWrittenLine(path, errno)), MB_OK | MB_ICONSTOP);
        ok = false;
    }
    // The model from before the export comes back whether the export succeeded or not. It is
    // applied as an undo file, so windows and the generation stay as they are.
    Reload(*restore, true);
    platform::DeleteFileAt(tmp);
    s.WaitCursor(false);
    // The shrink notice is shown only after a successful export.
    if (ok && textureScale < 1.0)
        s.Message(mtext::ExportTexturesShrunk,
                  FormatModelText(mtext::ExportTexturesShrunk,
                                  "Die Texturen wurden auf %d %% ihrer Seitenlänge verkleinert in die "
                                  "Modelldatei geschrieben,\r\ndamit sie höchstens %s Bytes groß wird und "
                                  "wieder importiert werden kann.",
                                  std::max(1, static_cast<int>(textureScale * 100)),
                                  std::to_string(ModFileLimits::kMaxFileBytes).c_str()),
                  MB_OK | MB_ICONINFORMATION);
    return ok;
}

// A project without a bitmap may go anywhere. Otherwise the folders must match as text ignoring
// case, or resolve to the same filesystem entry, with an empty folder taken as "." and any error
// counting as different.
bool EditorProject::CheckSaveAsFolder(const std::string& chosen) {
    if (data.bitmapName.empty()) return true;
    const std::string bitmapFolder = Folder(GetBitmapPath());
    const std::string chosenFolder = Folder(chosen);
    // The dialog names the folder absolutely, the project may name the bitmap's relatively.
    std::error_code ec;
    const bool same =
        strcasecmp(bitmapFolder.c_str(), chosenFolder.c_str()) == 0 ||
        std::filesystem::equivalent(platform::ResolvePath(bitmapFolder.empty() ? "." : bitmapFolder),
                                    platform::ResolvePath(chosenFolder.empty() ? "." : chosenFolder), ec);
    if (same) return true;
    Services().Message(61420,
                       ModelText(61420, "Das Konstruktionsprojekt muß im gleichen\r\nVerzeichnis wie die "
                                        "Mehrseitenansicht\r\ngespeichert werden."),
                       MB_OK | MB_ICONSTOP);
    return false;
}

bool EditorProject::SaveAs(const std::string& chosen) {
    std::string previousName = data.bitmapName, previousPath = projectPath;
    // The bitmap name is reduced to its file name, and projectPath is set before the save, so
    // StoredBitmapName and GetBitmapPath both work from the new folder. Both are restored if the
    // save fails.
    if (!data.bitmapName.empty()) data.bitmapName = FileNameOf(data.bitmapName);
    projectPath = chosen;
    if (!SaveProject(chosen)) {
        data.bitmapName = previousName;
        projectPath = previousPath;
        return false;
    }
    Services().SetMainWindowTitle(MainWindowTitle(Services().LoadString(IDS_APP_TITLE), projectPath));
    return true;
}

bool EditorProject::OpenChosen(const std::string& chosen, const MissingBitmapNote& note) {
    // The open project keeps its path while the chosen one is read and its refusal shown: its
    // bitmap window still watches the file beside it.
    if (!OpenProject(chosen, &chosen, note)) return false;
    // GetBitmapPath runs while projectPath still names the chosen file, so the bitmap gets its
    // full path before projectPath is cleared and a save has to ask for a new name.
    if (readInPart) {
        // What the short file held is kept, but not as that file: the bitmap keeps its full path,
        // and a save asks for a name, so the file is never replaced by less.
        if (!data.bitmapName.empty()) data.bitmapName = GetBitmapPath();
        MirrorBitmapName(m_, data.bitmapName);
        projectPath.clear();
        modified = 1;
    }
    Services().SetMainWindowTitle(MainWindowTitle(Services().LoadString(IDS_APP_TITLE), projectPath));
    // The undo steps of the previous project do not apply to this one.
    undo.Reset();
    return true;
}
