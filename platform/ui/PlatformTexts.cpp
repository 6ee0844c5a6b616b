/*
 * Holds the built-in German texts for the platform ids and uses them as the last fallback.
 * RegisterPlatformTexts copies them into a registry wherever it has no text, and PlatformText
 * falls back to them on lookup. ApplyQtTranslation installs the Qt translation named by the
 * QtLanguage text, keeping one installed at a time.
 */
#include "platform/ui/PlatformTexts.h"

#include "platform/ui/Resources.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <map>
#include <memory>

namespace platform {
namespace {

const std::map<int, const char*>& GermanTexts() {
    // Built once on first use and shared by registration and lookup, so both fall back to the same
    // texts.
    static const std::map<int, const char*> texts = {
        {ptext::QtLanguage, "de"},
        {ptext::ButtonOk, "OK"},
        {ptext::ButtonCancel, "Abbrechen"},
        {ptext::ButtonYes, "&Ja"},
        {ptext::ButtonNo, "&Nein"},
        {ptext::ButtonRetry, "&Wiederholen"},
        {ptext::ButtonHelp, "&Hilfe"},
        {ptext::FileOpenTitle, "Öffnen"},
        {ptext::FileSaveTitle, "Speichern unter"},
        {ptext::FileNotFound,
         "%s\r\nDatei nicht gefunden.\r\nÜberprüfen Sie den Dateinamen, und wiederholen Sie den Vorgang."},
        {ptext::FileExists, "%s ist bereits vorhanden.\r\nMöchten Sie die Datei ersetzen?"},
        {ptext::FileSizeOverCeiling, "%s Bytes, höchstens %s"},
        {ptext::MoreLines, "… und %s weitere Zeilen"},
    };
    return texts;
}

std::unique_ptr<QTranslator>& InstalledTranslator() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

void RegisterPlatformTexts(ResourceRegistry& resources) {
    // An id the registry already answers, from its pack or its built-in strings, keeps its text;
    // only ids that come back empty get the German one.
    for (const auto& [id, text] : GermanTexts())
        if (resources.String(id).empty()) resources.AddString(id, text);
}

std::string PlatformText(const ResourceRegistry& resources, int id) {
    std::string text = resources.String(id);
    // An empty text counts as absent, so an empty pack entry also falls back to German; an id
    // outside the table stays empty.
    if (text.empty()) {
        auto it = GermanTexts().find(id);
        if (it != GermanTexts().end()) text = it->second;
    }
    return text;
}

bool ApplyQtTranslation(const ResourceRegistry& resources) {
    std::unique_ptr<QTranslator>& installed = InstalledTranslator();
    // The previous translator is removed before anything else, so a failed load leaves none
    // installed and Qt's dialogs fall back to English.
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const QString code = QString::fromStdString(PlatformText(resources, ptext::QtLanguage)).trimmed();
    if (code.isEmpty() || code == QLatin1String("en")) return true;
    auto translator = std::make_unique<QTranslator>();
    // Example: code "de" loads qtbase_de from Qt's translations folder.
    if (!translator->load(QLatin1String("qtbase_") + code,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    // The static pointer keeps the translator alive while it is installed, since Qt holds only a
    // pointer to it.
    installed = std::move(translator);
    return true;
}

} // namespace platform
