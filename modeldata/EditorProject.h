#pragma once
// The model side of the editor's application object: the project path and modified flag, the
// stored application data, the undo manager, and the project and export operations over the
// global model record. The editor's application class holds one and provides ModelServices.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modeldata/ModelRecord.h"
#include "modeldata/ProjectFile.h"
#include "modeldata/Undo.h"
#include "modeldata/Views.h"

// The editor's title (the main window's caption and its message boxes).
inline constexpr int IDS_APP_TITLE = 57344;

// The export's refusal of a model the simulator could not load: string ids (language packs replace
// them) and the German texts, formatted with what the model needs and what the simulator holds.
inline constexpr int IDS_EXPORT_SIM_VERTICES = 62008;
inline constexpr int IDS_EXPORT_SIM_GROUPS = 62009;
inline constexpr int IDS_EXPORT_SIM_POINTS = 62010;
inline constexpr const char* kExportSimVertices =
    "Das Modell kann nicht exportiert werden:\r\nDer Simulator bildet daraus %d Eckpunkte (Vertices),\r\n"
    "kann aber höchstens %d laden.";
inline constexpr const char* kExportSimGroups =
    "Das Modell kann nicht exportiert werden:\r\nDer Simulator bildet daraus %d Flächengruppen,\r\n"
    "kann aber höchstens %d laden.";
inline constexpr const char* kExportSimPoints = "Das Modell kann nicht exportiert werden:\r\nMit den "
                                                "Punkten, die jedes Rad hinzufügt, hat es %d Punkte,\r\n"
                                                "der Simulator kann aber höchstens %d laden.";

class EditorProject {
  public:
    explicit EditorProject(ModelRecord& record = model)
        : undo(*this), m_Views(record, &data.ViewFlags), m_(record) {}
    virtual ~EditorProject() = default;

    ModelRecord& Model() { return m_; }

    // Project file.
    bool WriteProject(const std::string& path);
    bool SaveProject(const std::string& path); // the project counts as unmodified only on success
    // Checks everything first; on failure nothing changes. With `as`, the file is read as the project
    // of that path (its bitmap looked for beside it), which becomes the project's path once it is read.
    // What a caller adds to the message of a missing multi-view drawing, given the path it was looked
    // for at: what the user can do about it.
    using MissingBitmapNote = std::function<std::string(const std::string& lookedFor)>;
    bool ReadProject(const std::string& path, const std::string* as = nullptr,
                     const MissingBitmapNote& note = {});
    bool OpenProject(const std::string& path, const std::string* as = nullptr,
                     const MissingBitmapNote& note = {});
    int SaveModified();  // ModelBox::IDYES, IDNO or IDCANCEL
    bool CloseProject(); // false when cancelled
    // `keepViewWindows`: an undo step's reload hands the views to the same windows.
    void ResetModel(bool keepViewWindows = false);
    bool ReloadProject(const std::string& path); // in place, keeping selections, view flags and basis
    // A project read and checked but not yet taken into the model. A temporary copy is read back
    // as soon as it is written: the model is changed only once it is known to come back whole.
    struct Loaded;
    // Null (and said why) when unreadable; `missingBitmapNote` ends the message of a missing bitmap.
    std::shared_ptr<Loaded> ReadBack(const std::string& path, const std::string& missingBitmapNote = {});
    void Reload(Loaded& loaded, bool undoFile); // as ReloadProject, from what ReadBack read
    std::string GetProjectDir() const;
    std::string GetBitmapPath() const;
    std::string GetBitmapPath(const std::string& bitmapName) const;
    static std::string MainWindowTitle(const std::string& appTitle, const std::string& path);
    // Save As after its dialog: false (message 61420) when the chosen folder is not the bitmap's.
    bool CheckSaveAsFolder(const std::string& chosen);
    bool SaveAs(const std::string& chosen);
    // Open after its dialog: reads the chosen project and starts its undo history. A file read
    // only in part is kept as an unsaved new project: its path is not taken, so that no save puts
    // the smaller model in place of the file.
    bool OpenChosen(const std::string& chosen, const MissingBitmapNote& note = {});

    // An object texture file ("TEX\TEX<slot>.BMP") changed outside the editor: taken (loaded, its size
    // kept) when the model can hold it; else refused, naming its size and the most the model's textures may
    // come to, the model keeps the texture it holds and the file gets it back (from the current undo step).
    // False when refused.
    bool TakeEditedTexture(int slot);

    // Model export.
    bool CheckModelForExport();
    // The question about unused colours and points; false when the user says No.
    bool ConfirmUnusedForExport();
    // Writes the model file after the dialog: temporary save, clean-up, file, restore. A model the
    // simulator could not load is refused before anything is written.
    bool ExportMod(const std::string& path);

    std::string projectPath;
    int modified = 0;
    bool readInPart = false; // the last read found the file short and took what it holds
    ProjectData data;
    CUndo undo;
    CViews m_Views; // the photogrammetry views; the project stores them in `data`

  protected:
    // The application's settings the project stores (mirror-move switch, point list order): taken
    // before a write, given back after a read.
    virtual void StoreAppSettings(ProjectData& /*out*/) {}
    virtual void ApplyAppSettings(const ProjectData& /*in*/) {}
    // Ends a view being defined on the multi-view bitmap, as Escape does: run before every write
    // (a view without its rectangle is no view to keep) and before the views are replaced.
    virtual void EndViewDefinition() {}

  private:
    bool Load(const std::string& path, bool fromReset, Loaded& out, const std::string* as = nullptr,
              const MissingBitmapNote& note = {});
    void Apply(Loaded& loaded, bool undoFile);
    std::string StoredBitmapName(std::string* error) const;
    // Writes back the texture file of `slot` as the current undo step holds it; false when it cannot.
    bool RestoreTextureFile(int slot);

    // Hands slot k's texture as a reload found it to the model when its file came back unchanged.
    bool TakeHeldTexture(int slot, const std::string& file);

    ModelRecord& m_;
    // The textures a reload found loaded, with what they were loaded as: a slot whose file comes back as
    // it was keeps its picture rather than reading and decoding it again.
    struct HeldTexture {
        platform::rm::RmTexture* texture;
        std::int32_t transparent, keyR, keyG, keyB;
        std::int64_t time;
    };
    std::vector<HeldTexture> heldTextures_;
    // The texture file (and its size), or the project size, over a ceiling that a write has named: every
    // undo step would name it again.
    std::string reportedTooLarge_;
};
