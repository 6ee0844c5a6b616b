/*
 * Turns a Windows filter string into Qt name filters and runs a non-native QFileDialog in a loop
 * until the user cancels or picks a name that passes the existence and overwrite checks.
 * ParseFileFilters splits the text into description and pattern pairs, CaseFreePattern makes each
 * pattern match either letter case, and Run hands these, the initial folder and the initial name
 * to the dialog. After acceptance the path gets the default extension and its case resolved, and a
 * refusal reopens the dialog at that folder and name with the filter last chosen. AppFileDialogs
 * returns the Qt service unless SetAppFileDialogs installed another.
 */
#include "platform/ui/FileDialogService.h"

#include "platform/base/Paths.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/PlatformTexts.h"
#include "platform/ui/Resources.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <filesystem>

namespace platform {
namespace {

// Only spaces are stripped, not tabs: " *.mod " becomes "*.mod".
std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// A question about a file: its name in place of the text's "%s".
std::string WithName(std::string text, const std::string& name) {
    const std::size_t at = text.find("%s");
    // Without a "%s" the name goes on its own line above the text.
    if (at == std::string::npos) return name + "\r\n" + text;
    return text.replace(at, 2, name);
}

// Qt matches name filters case-sensitively here; "*.mod" becomes "*.[mM][oO][dD]".
// "*.*" means every file on Windows, dotless names included.
QString CaseFreePattern(const std::string& pattern) {
    if (pattern == "*.*") return QStringLiteral("*");
    QString out;
    for (QChar c : QString::fromStdString(pattern)) {
        // Characters without two distinct cases, such as digits, '*', '?' and '.', are copied as
        // they are, so wildcards keep their meaning.
        if (c.isLetter() && c.toLower() != c.toUpper()) {
            out += QLatin1Char('[');
            out += c.toLower();
            out += c.toUpper();
            out += QLatin1Char(']');
        } else {
            out += c;
        }
    }
    return out;
}

// The existing entry that differs from `path` only in case, as the programs will open it; else `path`.
QString ResolveNameCase(const QString& path) {
    return QString::fromStdString(ResolvePath(path.toStdString()).string());
}

QString InitialFolder(const std::string& folder) {
    // An empty folder, or one that std::filesystem::absolute cannot resolve, falls back to the
    // current working folder.
    if (folder.empty()) return QDir::currentPath();
    std::error_code ec;
    const auto abs = std::filesystem::absolute(ResolvePath(folder), ec);
    return ec ? QDir::currentPath() : QString::fromStdString(abs.string());
}

} // namespace

std::vector<FileFilter> ParseFileFilters(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    // The "<=" keeps the empty piece after a trailing '|': "A|a||" gives "A", "a", "", "", and the
    // empty description then ends the list; an empty text gives one empty part and no filters.
    while (pos <= text.size()) {
        std::size_t bar = text.find('|', pos);
        if (bar == std::string_view::npos) bar = text.size();
        parts.push_back(text.substr(pos, bar - pos));
        pos = bar + 1;
    }
    std::vector<FileFilter> filters;
    // The pair test drops a last description whose pattern part is missing, e.g. "A|a|B".
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) break; // "||" ends the list
        FileFilter filter{std::string(parts[i]), {}};
        std::string_view list = parts[i + 1];
        std::size_t p = 0;
        // "*.mod; *.MOD;" gives "*.mod" and "*.MOD"; the empty piece after the last ';' is
        // skipped.
        while (p <= list.size()) {
            std::size_t semi = list.find(';', p);
            if (semi == std::string_view::npos) semi = list.size();
            const std::string_view pattern = Trim(list.substr(p, semi - p));
            if (!pattern.empty()) filter.patterns.emplace_back(pattern);
            p = semi + 1;
        }
        // A filter with no usable pattern is left out, so later filters move down one index from
        // their position in the text.
        if (!filter.patterns.empty()) filters.push_back(std::move(filter));
    }
    return filters;
}

bool MatchesFilter(const FileFilter& filter, std::string_view fileName) {
    // True as soon as any pattern matches; a filter with no patterns matches nothing.
    for (const std::string& pattern : filter.patterns)
        if (WildcardMatch(pattern, fileName)) return true;
    return false;
}

std::string WithDefaultExtension(std::string_view path, std::string_view defaultExt) {
    std::string out(path);
    if (defaultExt.empty()) return out;
    // Only the part after the last '/' or '\' is checked, so "C:\\v1.2\\Trainer" + "mod" gives
    // "C:\\v1.2\\Trainer.mod", while "Trainer.v2" and a path ending in a separator stay as they
    // are.
    const std::size_t slash = out.find_last_of("/\\");
    const std::string_view name = std::string_view(out).substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.empty() || name.find('.') != std::string_view::npos) return out;
    out += '.';
    out += defaultExt;
    return out;
}

std::optional<FileDialogResult> QtFileDialogService::Run(const FileDialogRequest& request) {
    MessageService& messages = messages_ ? *messages_ : AppMessages();
    const ResourceRegistry& texts = messages.Resources();
    const std::vector<FileFilter> filters = ParseFileFilters(request.filter);
    QStringList nameFilters;
    for (const FileFilter& f : filters) {
        QStringList patterns;
        for (const std::string& p : f.patterns) patterns << CaseFreePattern(p);
        // The shown text is the description; the last parenthesis holds what Qt matches.
        nameFilters << QString::fromStdString(f.description) + QStringLiteral(" (") + patterns.join(' ') +
                           QLatin1Char(')');
    }
    // Folder, name and filter index are carried across passes of the loop below, so each reopening
    // starts where the user left off.
    QString folder = InitialFolder(request.initialFolder);
    // A pattern as the initial name ("*.SIM") only repeats the filter; it is not a name to offer.
    QString name = QString::fromStdString(request.fileName);
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) name.clear();
    int filterIndex = request.filterIndex;
    for (;;) {
        // A new dialog is built on each pass; a refused choice leads here again rather than
        // leaving the dialog open.
        QFileDialog dialog(parent_ ? parent_ : QApplication::activeWindow());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setOption(QFileDialog::DontConfirmOverwrite); // asked below, case-insensitively
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setWindowTitle(QString::fromStdString(
            !request.title.empty()
                ? request.title
                : PlatformText(texts, request.save ? ptext::FileSaveTitle : ptext::FileOpenTitle)));
        if (!nameFilters.isEmpty()) {
            dialog.setNameFilters(nameFilters);
            // An index outside the list leaves Qt's own first selection.
            if (filterIndex >= 0 && filterIndex < nameFilters.size())
                dialog.selectNameFilter(nameFilters[filterIndex]);
        }
        if (!request.defaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.defaultExt));
        dialog.setDirectory(folder);
        if (!name.isEmpty()) dialog.selectFile(name);
        // Cancelling, or accepting with nothing selected, ends the loop with nullopt.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;

        // indexOf gives -1 when the selected text is not in the list, for example with no filters
        // at all; that becomes 0.
        filterIndex = std::max(0, static_cast<int>(nameFilters.indexOf(dialog.selectedNameFilter())));
        const QString chosen = QString::fromStdString(
            WithDefaultExtension(dialog.selectedFiles().first().toStdString(), request.defaultExt));
        const QString path = ResolveNameCase(chosen);
        const QFileInfo info(path);
        // The resolved folder and name become the starting point if the choice is refused below.
        folder = info.absolutePath();
        name = info.fileName();
        // isFile also refuses a folder; after the message the dialog reopens.
        if (!request.save && request.fileMustExist && !info.isFile()) {
            messages.Show(WithName(PlatformText(texts, ptext::FileNotFound), name.toStdString()),
                          MessageButtons::Ok, MessageIcon::Exclamation, dialog.windowTitle().toStdString());
            continue;
        }
        // The question is asked only for an existing entry; any answer but Yes reopens the dialog.
        if (request.save && request.overwritePrompt && info.exists() &&
            messages.Show(WithName(PlatformText(texts, ptext::FileExists), name.toStdString()),
                          MessageButtons::YesNo, MessageIcon::Exclamation,
                          dialog.windowTitle().toStdString()) != IDYES)
            continue;
        // The path returned is the case-resolved one, not the text the user typed.
        return FileDialogResult{info.absoluteFilePath().toStdString(), filterIndex};
    }
}

std::optional<FileDialogResult> ScriptedFileDialogService::Run(const FileDialogRequest& request) {
    // Every request is recorded, including those answered by an empty queue.
    calls_.push_back(request);
    if (answers_.empty()) return std::nullopt;
    std::optional<FileDialogResult> answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

namespace {
FileDialogService* g_override = nullptr;
}

FileDialogService& AppFileDialogs() {
    // Built on first use and kept for the program's life; an installed override only hides it.
    static QtFileDialogService service;
    return g_override ? *g_override : service;
}

void SetAppFileDialogs(FileDialogService* service) { g_override = service; }

} // namespace platform
