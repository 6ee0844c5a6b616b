#pragma once
// File open and save dialogs (CFileDialog): filters in the Windows form
// "Modelldarstellung (*.mod)|*.mod|Alle Dateien (*.*)|*.*||", matched case-insensitively,
// a default extension, an initial folder and the overwrite prompt. Tests use ScriptedFileDialogService.
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace platform {

class MessageService;

struct FileFilter {
    std::string description;           // "Modelldarstellung (*.mod)"
    std::vector<std::string> patterns; // {"*.mod"}
};

// Pairs of description and ';'-separated patterns; the list ends at "||" or the end of the text.
// A description without its pattern part is dropped.
std::vector<FileFilter> ParseFileFilters(std::string_view windowsFilter);
bool MatchesFilter(const FileFilter& filter, std::string_view fileName); // case-insensitive
// "Trainer" + "mod" -> "Trainer.mod"; a name that has an extension already is kept.
std::string WithDefaultExtension(std::string_view path, std::string_view defaultExt);

struct FileDialogRequest {
    bool save = false;
    std::string title;         // empty: "Öffnen" / "Speichern unter"
    std::string filter;        // Windows form
    int filterIndex = 0;       // the filter selected at first, from 0
    std::string defaultExt;    // without the dot
    std::string initialFolder; // Windows path, relative to the working folder or absolute
    std::string fileName;      // initial name
    bool overwritePrompt = true; // save only
    bool fileMustExist = true;   // open only
};

struct FileDialogResult {
    std::string path;    // the chosen file as a native absolute path
    int filterIndex = 0; // the filter in force when the user confirmed
};

class FileDialogService {
  public:
    virtual ~FileDialogService() = default;
    // nullopt when the user cancels.
    virtual std::optional<FileDialogResult> Run(const FileDialogRequest& request) = 0;
};

class QtFileDialogService : public FileDialogService {
  public:
    // `messages` asks the overwrite question; nullptr uses the program's message service.
    explicit QtFileDialogService(QWidget* parent = nullptr, MessageService* messages = nullptr)
        : parent_(parent), messages_(messages) {}
    std::optional<FileDialogResult> Run(const FileDialogRequest& request) override;

  private:
    QWidget* parent_;
    MessageService* messages_;
};

// Records every request and answers from a queue (nullopt = cancelled); an empty queue cancels.
class ScriptedFileDialogService : public FileDialogService {
  public:
    void QueueAnswer(std::optional<FileDialogResult> answer) { answers_.push_back(std::move(answer)); }
    void QueuePath(std::string path, int filterIndex = 0) {
        answers_.push_back(FileDialogResult{std::move(path), filterIndex});
    }
    void QueueCancel() { answers_.push_back(std::nullopt); }
    std::optional<FileDialogResult> Run(const FileDialogRequest& request) override;

    const std::vector<FileDialogRequest>& Calls() const { return calls_; }
    std::size_t PendingAnswers() const { return answers_.size(); }

  private:
    std::deque<std::optional<FileDialogResult>> answers_;
    std::vector<FileDialogRequest> calls_;
};

// The program's file dialog service (the Qt one unless a test installs another).
FileDialogService& AppFileDialogs();
void SetAppFileDialogs(FileDialogService* service); // nullptr restores the default

} // namespace platform
