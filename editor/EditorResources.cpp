/*
 * Keeps the editor's built-in German texts in two tables: strings by string id, and dialog texts
 * by dialog id and control. Each table is a function-local static built on first use, and other
 * files may add to or replace entries in it. BuiltInString and BuiltInStringIds read the string
 * table. RegisterEditorResources copies both tables into the application's resource registry, with
 * the command resources registered between them. Entries added after that call are not copied by
 * it.
 */
#include "editor/EditorResources.h"

#include <map>

#include "editor/CommandResources.h"
#include "editor/EditorApp.h"
#include "modeldata/ModFile.h"
#include "platform/ui/Resources.h"

using platform::MenuItem;

namespace {

// Being a function-local static, the map exists by the time any caller reaches it, even from
// another file's static initialisation. The entries hold `const char*`, so each text added must
// live as long as the map.
std::map<int, const char*>& GermanStrings() {
    static std::map<int, const char*> strings = {
        {IDS_APP_TITLE, "TALVER Modellkonstruktion"},
        {IDS_MAIN_TITLE, "TALVER Modellkonstruktion"},
        {IDS_IDLE_MESSAGE, "Bereit"},
        {IDS_COLOUR_DEPTH,
         "Dieses Programm benötigt einen Anzeigemodus mit einer Farbtiefe von 16 oder 32 Bit.           \r\n"
         "Zur Einstellung eines solchen können Sie folgendermaßen vorgehen:\r\n\r\n"
         " - Öffnen Sie die Anzeigeeinstellungen Ihrer Arbeitsumgebung.\r\n"
         " - Wählen Sie eine Farbtiefe von 16 oder 32 Bit (24 Bit unter X11).\r\n"
         " - Starten Sie dieses Programm erneut."},
        {IDS_NO_DRIVER, "Es konnte kein Grafiktreiber mit OpenGL 3.3 gefunden werden !"},
        {IDS_DX_INIT, "Fehler bei der OpenGL-Initialisierung !"},
        {IDS_MODEL_DATA, "Modelldaten"},
        {IDS_RECOVERY, "Die vorherige Sitzung wurde nicht ordnungsgemäß beendet.\r\n"
                       "Der letzte Programmzustand wird wiederhergestellt."},
        {IDS_SAVE_CHANGES, "Möchten Sie die Änderungen speichern ?"},
        {IDS_VIEW3D, "3D-Ansicht"},
        {61487, "Textur bearbeiten"},
        {IDS_LANGUAGE, "Sprache"},
        {IDS_SCENE_LIMITS, "Das Modell übersteigt die Grenzen der 3D-Ansicht.\r\n"
                           "Es wird nicht vollständig angezeigt."},
        {IDS_RECOVERY_FAILED, "Der letzte Programmzustand konnte nicht wiederhergestellt werden.\r\n"
                              "Die Datei %s bleibt erhalten; sichern Sie sie selbst."},
        {IDS_RECOVERED_ELSEWHERE, "Der letzte Programmzustand kann nicht als\r\n%s\r\ngesichert werden. "
                                  "Er wurde stattdessen als\r\n%s\r\ngesichert."},
        {IDS_RECOVERED_RENAMED, "Der letzte Programmzustand wurde als\r\n%s\r\ngesichert, denn\r\n%s\r\n"
                                "enthält einen früheren Stand."},
        {IDS_RECOVERED_NEEDS_DRAWING,
         "Er braucht die Mehrseitenansicht %s, die im Ordner\r\n%s\r\nnicht gefunden wurde. Legen Sie "
         "beide Dateien in einen Ordner und öffnen Sie das Projekt dort mit Datei > Projekt öffnen..."},
        {IDS_RECOVERY_ABNORMAL, "Die vorherige Sitzung wurde nicht ordnungsgemäß beendet."},
        {IDS_RECOVERY_SAVED_AS, "Der letzte Programmzustand ist gesichert als\r\n%s"},
        {IDS_RECOVERY_OPEN_LATER,
         "Um daran weiterzuarbeiten, öffnen Sie ihn mit Datei > Projekt öffnen...\r\n"
         "Jetzt wird %s geöffnet."},
        {IDS_RECOVERY_COPY_TOO_LARGE, "Er kann nicht geöffnet werden: Die Datei ist zu groß (%s)."},
        {IDS_RECOVERY_COPY_UNREADABLE, "Er kann nicht geöffnet werden: Die Datei kann nicht gelesen werden."},
        {IDS_RECOVERY_COPY_DAMAGED, "Er kann nicht geöffnet werden: Die Datei ist beschädigt."},
        {IDS_RECOVERY_UNDO_KEPT, "Die Undo-Datei, aus der er stammt, bleibt als\r\n%s\r\nerhalten."},
        {IDS_RECOVERY_FOLDER_FULL, "Im Ordner\r\n%s\r\nenthalten Wiederhergestellt.mop bis %s schon "
                                   "frühere Stände."},
        {IDS_RECOVERY_FOLDER_UNWRITABLE, "In den Ordner\r\n%s\r\nkann nicht geschrieben werden."},
        {IDS_RECOVERY_NOTHING_LOST, "Ihr Modell war leer; es ist nichts verloren."},
        {IDS_RECOVERY_UNCHANGED, "Sie hatte seit ihrem Start oder dem Öffnen ihres Projekts nichts geändert; "
                                 "es ist nichts verloren."},
        {IDS_RECOVERY_EARLIER_COPY, "Der zuletzt wiederhergestellte Stand liegt in\r\n%s"},
        {IDS_RECOVERY_STARTS_EMPTY, "Der Editor beginnt mit einem leeren Modell."},
        {IDS_RECOVERED_MARK, "(wiederhergestellte Kopie)"},
        {IDS_RECOVERY_PENDING, "Diese früher gesicherten Stände wurden noch nicht geöffnet:\r\n%s"},
        {IDS_RECOVERY_KEPT_OPEN, "Um ihn zu öffnen, kopieren Sie die Datei unter einem Namen mit der Endung "
                                 ".mop und öffnen Sie diese mit Datei > Projekt öffnen..."},
        {IDS_RECOVERY_KEPT_DRAWING,
         "Um ihn zu öffnen, kopieren Sie die Datei unter einem Namen mit der Endung .mop in den Ordner der "
         "Mehrseitenansicht %s und öffnen Sie diese mit Datei > Projekt öffnen..."},
        {IDS_ALREADY_RUNNING,
         "Der Modelleditor läuft bereits.\r\n"
         "Zwei Editoren können nicht gleichzeitig mit den Ordnern Undo und Tex arbeiten."},
        {IDS_SETTINGS_TOO_LARGE,
         "Die Einstellungsdatei %s ist zu groß (%s Bytes, höchstens %s) und wurde nicht gelesen.\r\n"
         "Der Editor beginnt mit den Grundeinstellungen und schreibt nicht in diese Datei."},
        {IDS_SETTINGS_UNREADABLE, "Die Einstellungsdatei %s konnte nicht gelesen werden.\r\n"
                                  "Der Editor beginnt mit den Grundeinstellungen und schreibt nicht in "
                                  "diese Datei."},
        {IDS_SETTING_NOT_KEPT,
         "Der Name\r\n%s\r\nkann nicht in der Einstellungsdatei %s gespeichert werden. %s\r\n\r\n"
         "Der Editor arbeitet damit wie gewohnt, merkt sich den Namen aber nicht über diese Sitzung "
         "hinaus: Beim nächsten Start wird die Datei nicht wieder geöffnet und nicht unter den zuletzt "
         "geöffneten Dateien angeboten."},
        {IDS_SETTING_FOLDER_NOT_KEPT, "Eine Wiederherstellung nach einem Absturz legt ihre Kopie im "
                                      "Arbeitsordner ab."},
        {IDS_SETTING_CHARACTERS, "Er enthält Zeichen, die diese Datei nicht aufnehmen kann (sie kennt nur "
                                 "die Zeichen des Zeichensatzes Windows-1252)."},
        {IDS_SETTING_LINE_BREAK, "Er enthält einen Zeilenumbruch."},
        {IDS_SETTING_TOO_LONG, "Er ist %s Bytes lang; die Datei nimmt höchstens %s auf."},
        {IDS_IMPORT_OPEN, "Die Datei %s kann nicht geöffnet werden."},
        {IDS_IMPORT_LINE, "Die Datei %s enthält in Zeile %d einen Fehler."},
        {IDS_SHEET_SUMMARY, "%d Punkte, %d Gruppen, %d Farben"},
        {IDS_PROJECT_FILTER, "Projektdateien (*.mop)|*.mop||"},
        {IDS_EXPORT_SIM_VERTICES, kExportSimVertices},
        {IDS_EXPORT_SIM_GROUPS, kExportSimGroups},
        {IDS_EXPORT_SIM_POINTS, kExportSimPoints},
    };
    // The reference lets additions change this one shared map.
    return strings;
}

// The values are `std::string` because the second text of dialog 100 is built at run time from a
// literal and kToqVersion.
std::map<int, std::map<int, std::string>>& GermanDialogs() {
    static std::map<int, std::map<int, std::string>> dialogs = {
        {100,
         {{0, "Info über TOQ"},
          {1, std::string("TALVER Modellkonstruktion ") + kToqVersion},
          {2, "Der Modelleditor für Hubschrauber und Flugzeuge"}}},
    };
    return dialogs;
}

} // namespace

bool AddBuiltInStrings(std::initializer_list<std::pair<int, const char*>> strings) {
    // `operator[]` replaces the text of an id already present. Adding 61487 again would replace
    // "Textur bearbeiten". Only the pointer is stored, not a copy of the text.
    for (const auto& [id, text] : strings)
        GermanStrings()[id] = text;
    // Returns true in every case, so a call can serve as the initialiser of a static bool.
    return true;
}

bool AddBuiltInDialogTexts(int dialogId, std::initializer_list<std::pair<int, const char*>> texts) {
    // `operator[]` creates the dialog's table on its first text. The text is copied into a
    // `std::string`, and an existing control's text is replaced.
    for (const auto& [control, text] : texts)
        GermanDialogs()[dialogId][control] = text;
    return true;
}

std::string BuiltInString(int id) {
    auto it = GermanStrings().find(id);
    // An id not in the table gives an empty string.
    return it == GermanStrings().end() ? std::string() : std::string(it->second);
}

std::vector<int> BuiltInStringIds() {
    // The ids come out in ascending order, since std::map iterates its keys in sorted order.
    std::vector<int> ids;
    for (const auto& entry : GermanStrings())
        ids.push_back(entry.first);
    return ids;
}

void RegisterEditorResources() {
    platform::ResourceRegistry& res = platform::AppResources();
    // Each built-in string goes to the registry in id order, including those other files added
    // before this call.
    for (const auto& [id, text] : GermanStrings())
        res.AddString(id, text);
    // The menus, the command texts and the tool dialogs.
    RegisterCommandResources();
    for (const auto& [dialog, texts] : GermanDialogs())
        for (const auto& [control, text] : texts)
            res.AddDialogTexts(dialog, {{control, text.c_str()}});
}
