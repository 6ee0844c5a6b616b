#include "editor/CommandResources.h"

#include <map>
#include <set>

#include "editor/CommandIds.h"
#include "editor/EditorApp.h"
#include "platform/ui/Resources.h"

using platform::MenuItem;

namespace {

const std::map<int, const char*>& GermanStrings() {
    static const std::map<int, const char*> strings = {
        // Status-bar prompts of the commands.
        {32771, "Speichert das aktuelle Konstruktionsprojekt."},
        {32772, "Speichert das aktuelle Konstruktionsprojekt unter einem gewünschten Namen."},
        {32774, "Laden der als Konstruktionsgrundlage dienende Mehrseitenansicht. "},
        {32775, "Markieren der linken Seitenansicht."},
        {32776, "Markieren der rechten Seitenansicht."},
        {32777, "Markieren der Draufsicht."},
        {32778, "Markieren der Druntersicht."},
        {32779, "Markieren der Frontansicht."},
        {32780, "Markieren der Rückansicht."},
        {32781, "Markieren einer zusätzlichen Seitenansicht."},
        {32782, "Markieren einer zusätzlichen Drauf- bzw- Druntersicht."},
        {32783, "Markieren einer zusätzlichen Front- bzw. Rückansicht."},
        {32787, "Öffnet ein bestehendes Konstruktionsprojekt."},
        {32789,
         "Schließt das aktuelle Konstruktionsprojekt; fragt, ob Änderungen gespeichert werden sollen."},
        {32790, "Einfügen einer Isolinie senkrecht zur X-Achse."},
        {32791, "Einfügen einer Isolinie senkrecht zur Y-Achse."},
        {32792, "Einfügen einer Isolinie senkrecht zur Z-Achse."},
        {32804, "Eingabe eines anderen Namens für diese Ansicht."},
        {32806, "Einfügen eines Isopunktes."},
        {32808, "Blendet das Koordinatensystem ein oder aus."},
        {32809, "Blendet die Isolinien ein oder aus."},
        {32810, "Blendet die Isopunkte ein oder aus."},
        {32815, "Blendet die Bemaßung der Spannweite bzw. des Rotorradius ein oder aus."},
        {32816, "Einfügen eines neuen Modellpunktes."},
        {32818, "Blendet Punkte ein oder aus."},
        {32819, "Löscht das selektierte Objekt."},
        {32820, "Macht die letzte Änderung rückgängig."},
        {32821, "Stellt die rückgängig gemachte Änderung wieder her."},
        {32822, "Blendet Ränder der Flächen ein oder aus."},
        {32824, "Einfügen und definieren einer neuen Fläche durch Anklicken der gewünschten Eckpunkte im "
                "Uhrzeigersinn."},
        {32826, "Verschieben um 1 mm nach links."},
        {32827, "Verschieben um 1 mm nach rechts."},
        {32828, "Verschieben um 1 mm nach oben."},
        {32829, "Verschieben um 1 mm nach unten."},
        {32830, "Verschieben um 1 mm nach vorn."},
        {32831, "Verschieben um 1 mm nach hinten."},
        {32832, "Umkehren des Flächendrehsinns, so dass die Rückseite der derzeit sichtbaren Flächenseite "
                "sichtbar wird."},
        {32836, "Einfügen eines Punktes mit gleichen Koordinaten."},
        {32837, "Korrekturmöglichkeit des V-Stellungswinkels der Tragflächen."},
        {32838, "Spiegelung aller Bestandteile an der YZ-Ebene auf die andere Modellseite."},
        {32839, "Einfügen eines Punktes mit gleichen Y und Z Koordinaten auf der spiegelbildlichen "
                "Modellseite.eite."},
        {32840,
         "Bestimmt, ob Punkte auf der gegenüberliegenden Modellseite automatisch mitverschoben werden."},
        {32842, "Lässt die selektierte Fläche abgerundet erscheinen, der Flächenrand wird nicht als Kante "
                "erkennbar sein."},
        {32843, "Lässt die selektierte Fläche plan und den Flächenrand kantig erscheinen."},
        {32846, "Zeigt das Modell in der 3D-Ansicht ohne Texturen."},
        {32848, "Speichert das aktuelle Modell bzw. Objekt im TALVER-Format."},
        {32849, "Löscht alle Punkte, die weder in Flächen, Zylindern, Rädern noch Rotoren verwendet werden."},
        {32850, "Verschiebt den Nullpunkt des Koordinatensystems in den aktuell selektierten Punkt."},
        {32858, "Einfügen eines neuen Rades."},
        {32859, "Einfügen eines neuen Rotors bzw. Propellers."},
        {32860, "Einfügen eines neuen Objektes."},
        {32861, "Öffnet ein im TALVER-Format vorliegendes Modell bzw. Objekt."},
        {32862,
         "Blendet in der 3D-Ansicht diejenige Ebene ein bzw. aus, in der Punkte mit der Maus verschoben "
         "werden können."},
        {32863, "Öffnet eine ausführliche Programm und Konstruktionsanleitung."},
        {32864,
         "Löscht alle Farben, die weder von Flächen, Zylindern, Rädern noch Rotoren verwendet werden."},
        {32865, "Dupliziet das selektierte Objekt auf die anderen Modellseite."},
        {32866, "Aktiviert die Einblendung von Informationen über das Element unter dem Mauszeiger in der "
                "3D-Ansicht."},
        {32867, "Öffnet die Textur des selektierten Objektes zum Bearbeiten."},
        {32869, "Optimiert das Modell für beschleunigte Simulation und Schattendarstellung."},
        {32870, "Zeigt in der 3D-Ansicht nur schattenrelevante Flächen und simulationsrelevante Punkte."},
        {32891, "Einfügen und definieren eines neuen Zylinders durch Anklicken der gewünschten Eckpunkte."},
        {32892, "Einfügen einer neuen Fläche als Rückseite der aktuell selektierten Fläche."},
        {32894, "Zeigt Punkte, Isolinien, Isopunkte usw. in alternativen Farben."},
        {32905, "Anzeige einer Seitenansicht in der 3D-Ansicht."},
        {32906, "Anzeige einer Draufsicht in der 3D-Ansicht."},
        {32907, "Anzeige einer Frontansicht in der 3D-Ansicht."},
        // Texts of the commands.
        {61395, "Fortschritt %2d%% ..."},
        {61409, "Es können keine weiteren Abrundungs- \r\ndaten gespeichert werden."},
        {61426, "Rückgängig"},
        {61427, "Wiederherstellen"},
        {61428, "Objekt &löschen\tEntf"},
        {61429, "Isolinie &löschen\tEntf"},
        {61430, "Isopunkt &löschen\tEntf"},
        {61431, "Rad &löschen\tEntf"},
        {61432, "Fläche &löschen\tEntf"},
        {61433, "Zylinder &löschen\tEntf"},
        {61434, "Rotor &löschen\tEntf"},
        {61435, "Punkt &löschen\tEntf"},
        {61436, "Objekt spiegelbildlich duplizieren\tF5"},
        {61437, "Rad spiegelbildlich duplizieren\tF5"},
        {61438, "Fläche spiegelbildlich duplizieren\tF5"},
        {61439, "Zylinder spiegelbildlich duplizieren\tF5"},
        {61440, "Isolinie löschen"},
        {61441, "Isopunkt löschen"},
        {61442, "Punkt .%d verschieben"},
        {61446, "V-Stellungswinkel ändern"},
        {61447,
         "Diese Operation wurde nicht vollständig ausgeführt,\r\nda nicht genügend Punkte eingefügt werden "
         "konnten."},
        {61448, "Seitenansicht rechts"},
        {61449, "Seitenansicht links"},
        {61451, "Diese Operation wurde nicht vollständig ausgeführt,\r\nda nicht genügend Flächen eingefügt "
                "werden konnten."},
        {61452, "Modell vervollständigen"},
        {61453, "Fläche F%d zu allen Nachbarflächen abrunden"},
        {61454, "Fläche F%d zu keiner Nachbarfläche abrunden"},
        {61465, "Unbenutzte Farben löschen"},
        {61466, "Es wurden keine überflüssigen Farben gefunden.  "},
        {61467, "Es wurde eine Farbe gelöscht.  "},
        {61468, "Es wurden %d Farben gelöscht.  "},
        {61469, "Unbenutzte Punkte löschen"},
        {61470, "Es wurden keine überflüssigen Punkte gefunden.  "},
        {61471, "Es wurde ein Punkt gelöscht.  "},
        {61472, "Es wurden %d Punkte gelöscht.  "},
        {61473, "Koordinatenursprung verschieben"},
        {61477, "Textur %s zum Bearbeiten öffnen\tStrg+E"},
        {61478, "Textur zum Bearbeiten öffnen\tStrg+E"},
        {61479, "Optimierung"},
        {61480,
         "Die Optimierung wurde mit folgendem Ergebnis    \r\nerfolgreich beendet:\r\n\r\nPunkte %.0f%%, "
         "Flächen %.0f%%, Zylinder %.0f%%."},
        {61484, "Flächen F%d und F%d abrunden"},
        {61485, "Flächen F%d und F%d nicht abrunden"},
        {61486, "3D-Ansicht  -  dx=%3.0f dy=%3.0f dz=%3.0f [mm]"},
        {61488, "Punkt einfügen"},
        // Texts of our own.
        {62101, "Die Datei %s liegt nicht im Arbeitsordner und wird nicht geöffnet."},
        {62102, "Es können keine weiteren Rotoren eingefügt werden."},
    };
    return strings;
}

std::vector<MenuItem> InsertAtPointItems(const char* objectText) {
    return {MenuItem::Command(ID_INSERT_WHEEL, "Rad"), MenuItem::Command(ID_INSERT_ROTOR, "Rotor"),
            MenuItem::Command(ID_INSERT_OBJECT, objectText)};
}

std::vector<MenuItem> NudgeItems() {
    return {MenuItem::Command(ID_NUDGE_LEFT, "Verschieben nach links\tShift+X"),
            MenuItem::Command(ID_NUDGE_RIGHT, "Verschieben nach rechts\tX"),
            MenuItem::Command(ID_NUDGE_UP, "Verschieben nach oben\tShift+Y"),
            MenuItem::Command(ID_NUDGE_DOWN, "Verschieben nach unten\tY"),
            MenuItem::Command(ID_NUDGE_FRONT, "Verschieben nach vorn\tShift+Z"),
            MenuItem::Command(ID_NUDGE_BACK, "Verschieben nach hinten\tZ")};
}

std::vector<MenuItem> DefineViewItems() {
    return {MenuItem::Command(32775, "Seitenansicht links"),
            MenuItem::Command(32776, "Seitenansicht rechts"),
            MenuItem::Command(32777, "Draufsicht"),
            MenuItem::Command(32778, "Druntersicht"),
            MenuItem::Command(32779, "Frontansicht"),
            MenuItem::Command(32780, "Rückansicht"),
            MenuItem::Separator(),
            MenuItem::Command(32781, "weitere Seitenansicht"),
            MenuItem::Command(32782, "weitere Drauf-/Druntersicht"),
            MenuItem::Command(32783, "weitere Front-/Rückansicht")};
}

std::vector<MenuItem> IsolineItems() {
    return {MenuItem::Command(ID_ISOLINE_X, "senkrecht zur X-Achse"),
            MenuItem::Command(ID_ISOLINE_Y, "senkrecht zur Y-Achse"),
            MenuItem::Command(ID_ISOLINE_Z, "senkrecht zur Z-Achse")};
}

const char* const kOptimizedText = "3D-Ansicht \"Optimierungsergebnis\"";

platform::MenuResource MainMenu() {
    using M = MenuItem;
    std::vector<M> edit = {
        M::Command(ID_UNDO, "Rückgängig\tStrg+Z"),
        M::Command(ID_REDO, "Wiederherstellen\tStrg+Y"),
        M::Separator(),
        M::Command(ID_DELETE, "Objekt löschen\tEntf"),
        M::Command(ID_MIRROR_DUPLICATE, "Objekt spiegelbildlich duplizieren\tF5"),
        M::Command(ID_EDIT_TEXTURE, "Textur zum Bearbeiten öffnen\tStrg+E"),
        M::Separator(),
        M::Command(ID_INSERT_POINT, "Punkt einfügen\tF2"),
        M::Command(ID_DUPLICATE_POINT, "Punkt duplizieren\tF3"),
        M::Command(ID_MIRROR_DUPLICATE_POINT, "Punkt spiegelbildlich duplizieren\tShift+F3"),
        M::Command(ID_SET_ORIGIN, "Punkt als neuen Koordinatenursprung definieren"),
        M::Command(ID_MIRROR_MOVE, "spiegelbildliche Punkte automatisch mitverschieben"),
        M::Separator(),
        M::Command(ID_NEW_FACE, "Neue Fläche rechtsdrehend definieren\tF4"),
        M::Command(ID_BACK_FACE, "Neue Fläche als Rückseite einfügen\tShift+F4"),
        M::Command(ID_REVERSE_FACE, "Flächendrehsinn umkehren"),
        M::Command(ID_EDGES_SHARP, "Flächenrand zu keiner Fläche abrunden\tF11"),
        M::Command(ID_EDGES_ROUNDED, "Flächenrand zu allen Nachbarflächen abrunden\tF12"),
        M::Separator(),
        M::Command(ID_NEW_CYLINDER, "Neuen Zylinder definieren\tF9"),
        M::Separator(),
        M::Popup("Einfügen an selektiertem Punkt", InsertAtPointItems("Objekt...")),
        M::Separator(),
    };
    for (M& item : NudgeItems())
        edit.push_back(item);
    std::vector<M> photo = {M::Command(ID_BITMAP_OPEN, "Mehrseitenansicht öffnen..."),
                            M::Separator(),
                            M::Popup("Ansicht definieren", DefineViewItems()),
                            M::Command(ID_RENAME_VIEW, "Ansicht umbenennen"),
                            M::Separator(),
                            M::Popup("Isolinien einfügen", IsolineItems()),
                            M::Command(ID_ISOPOINT, "Isopunkt einfügen")};
    return {
        128,
        {M::Popup("&Datei", {M::Command(ID_PROJECT_OPEN, "Projekt &öffnen..."),
                             M::Command(ID_PROJECT_SAVE, "Projekt &speichern"),
                             M::Command(ID_PROJECT_SAVE_AS, "Projekt speichern &unter..."),
                             M::Command(ID_PROJECT_CLOSE, "Projekt s&chließen"), M::Separator(),
                             M::Command(ID_IMPORT_MOD, ".MOD Objekt importieren..."),
                             M::Command(ID_EXPORT_MOD, ".MOD Objekt exportieren..."), M::Separator(),
                             M::Popup("Zuletzt geöffnete Dateien", {M::Command(ID_RECENT_FIRST, "(Leer)")}),
                             M::Separator(), M::Command(ID_APP_EXIT, "&Beenden")}),
         M::Popup("&Bearbeiten", edit), M::Popup("&Fotogrammetrie", photo),
         M::Popup("E&xtras", {M::Command(ID_COMPLETE_MIRROR, "Modell spiegelbildlich vervollständigen"),
                              M::Command(ID_DIHEDRAL, "V-Stellungswinkel einstellen..."),
                              M::Command(ID_DELETE_UNUSED_COLOURS, "Überflüssige Farben löschen"),
                              M::Command(ID_DELETE_UNUSED_POINTS, "Überflüssige Punkte löschen"),
                              M::Command(ID_OPTIMIZE, "Modell optimieren")}),
         M::Popup(
             "&Ansicht",
             {M::Command(ID_VIEW_AXES, "Koordinatensystem"), M::Command(ID_VIEW_ISOLINES, "Isolinien"),
              M::Command(ID_VIEW_ISOPOINTS, "Isopunkte"), M::Command(ID_VIEW_DIMENSION, "Bemaßung"),
              M::Command(ID_VIEW_GUIDE_PLANE, "Führungsebene\tF6"), M::Command(ID_VIEW_POINTS, "Punkte\tF7"),
              M::Command(ID_VIEW_FACE_EDGES, "Flächenränder\tF8"),
              M::Command(ID_VIEW_NO_TEXTURE, "3D-Ansicht ohne Textur"),
              M::Command(ID_VIEW_OPTIMIZED, kOptimizedText), M::Command(ID_VIEW_TIP_INFO, "Tip-Info"),
              M::Command(ID_VIEW_ALT_COLOURS, "Alternatives Farbschema"), M::Separator(),
              M::Command(ID_VIEW_TOOLBAR, "Symbolleiste"), M::Command(ID_VIEW_STATUS_BAR, "Statusleiste")}),
         M::Popup("&?",
                  {M::Command(ID_APP_ABOUT, "&Info über TOQ..."), M::Command(ID_HELP, "Anleitung\tF1")})}};
}

platform::MenuResource ViewWindowMenu() {
    using M = MenuItem;
    return {
        136,
        {M::Popup(
            "",
            {M::Command(ID_RENAME_VIEW, "Ansicht umbenennen"), M::Command(ID_DELETE, "Objekt löschen\tEntf"),
             M::Popup("Isolinie einfügen", IsolineItems()), M::Command(ID_ISOPOINT, "Isopunkt einfügen"),
             M::Separator(), M::Command(ID_INSERT_POINT, "Punkt einfügen\tF2"),
             M::Command(ID_DUPLICATE_POINT, "Punkt duplizieren\tF3"),
             M::Command(ID_MIRROR_DUPLICATE_POINT, "Punkt spiegelbildlich duplizieren\tShift+F3"),
             M::Command(ID_SET_ORIGIN, "Punkt als neuen Koordinatenursprung definieren"),
             M::Command(ID_MIRROR_MOVE, "spiegelbildliche Punkte mitverschieben"),
             M::Popup("Einfügen an selektiertem Punkt", InsertAtPointItems("Objekt")), M::Separator(),
             M::Popup("Ansicht",
                      {M::Command(ID_VIEW_AXES, "Koordinatensystem"),
                       M::Command(ID_VIEW_ISOLINES, "Isolinien"), M::Command(ID_VIEW_ISOPOINTS, "Isopunkte"),
                       M::Command(ID_VIEW_DIMENSION, "Bemaßung"), M::Command(ID_VIEW_POINTS, "Punkte\tF7"),
                       M::Command(ID_VIEW_ALT_COLOURS, "Alternatives Farbschema")})})}};
}

platform::MenuResource View3DMenu() {
    using M = MenuItem;
    std::vector<M> items = {
        M::Popup("Ansicht",
                 {M::Command(ID_VIEW_SIDE, "Seitenansicht"), M::Command(ID_VIEW_TOP, "Draufsicht"),
                  M::Command(ID_VIEW_FRONT, "Frontansicht"), M::Separator(),
                  M::Command(ID_VIEW_AXES, "Koordinatensystem"),
                  M::Command(ID_VIEW_GUIDE_PLANE, "Führungsebene\tF6"),
                  M::Command(ID_VIEW_POINTS, "Punkte\tF7"),
                  M::Command(ID_VIEW_FACE_EDGES, "Flächenränder\tF8"),
                  M::Command(ID_VIEW_NO_TEXTURE, "3D-Ansicht ohne Textur"),
                  M::Command(ID_VIEW_OPTIMIZED, kOptimizedText), M::Command(ID_VIEW_TIP_INFO, "Tip-Info"),
                  M::Command(ID_VIEW_ALT_COLOURS, "Alternatives Farbschema")}),
        M::Separator(),
        M::Command(ID_DELETE, "Objekt löschen\tEntf"),
        M::Command(ID_MIRROR_DUPLICATE, "Objekt spiegelbildlich duplizieren\tF5"),
        M::Command(ID_EDIT_TEXTURE, "Textur zum Bearbeiten öffnen\tStrg+E"),
        M::Separator(),
        M::Command(ID_INSERT_POINT, "Punkt einfügen\tF2"),
        M::Command(ID_DUPLICATE_POINT, "Punkt duplizieren\tF3"),
        M::Command(ID_MIRROR_DUPLICATE_POINT, "Punkt spiegelbildlich duplizieren\tShift+F3"),
        M::Command(ID_SET_ORIGIN, "Punkt als neuen Koordinatenursprung definieren"),
        M::Command(ID_MIRROR_MOVE, "spiegelbildliche Punkte mitverschieben"),
        M::Separator(),
        M::Command(ID_NEW_FACE, "Neue Fläche rechtsdrehend definieren\tF4"),
        M::Command(ID_BACK_FACE, "Neue Fläche als Rückseite einfügen\tShift+F4"),
        M::Command(ID_REVERSE_FACE, "Flächendrehsinn umkehren"),
        M::Command(ID_EDGES_SHARP, "Flächenrand zu keiner Fläche abrunden\tF11"),
        M::Command(ID_EDGES_ROUNDED, "Flächenrand zu allen Nachbarflächen abrunden\tF12"),
        M::Separator(),
        M::Command(ID_NEW_CYLINDER, "Neuen Zylinder definieren\tF9"),
        M::Separator(),
        M::Popup("Einfügen an selektiertem Punkt", InsertAtPointItems("Objekt")),
        M::Separator(),
    };
    for (M& item : NudgeItems())
        items.push_back(item);
    return {138, {M::Popup("", items)}};
}

// Accelerator table 128 as the resource lists it.
constexpr AcceleratorEntry kTable[] = {
    {"C", ID_NUDGE_BACK},
    {"Ctrl+C", 57634},
    {"Shift+C", ID_NUDGE_FRONT},
    {"Ctrl+E", ID_EDIT_TEXTURE},
    {"F", ID_HOLD_GUIDE_PLANE},
    {"Ctrl+N", ID_FILE_NEW},
    {"Alt+R", 32847},
    {"Ctrl+V", 57637},
    {"Alt+Backspace", ID_UNDO},
    {"Del", ID_DELETE},
    {"Shift+Del", 57635},
    {"Esc", ID_ESCAPE},
    {"F1", ID_HELP},
    {"F11", ID_EDGES_SHARP},
    {"F12", ID_EDGES_ROUNDED},
    {"F2", ID_INSERT_POINT},
    {"F3", ID_DUPLICATE_POINT},
    {"Shift+F3", ID_MIRROR_DUPLICATE_POINT},
    {"Shift+F4", ID_BACK_FACE},
    {"F6", ID_VIEW_GUIDE_PLANE},
    {"Shift+F6", 57681},
    {"F7", ID_VIEW_POINTS},
    {"F8", ID_VIEW_FACE_EDGES},
    {"F9", ID_NEW_CYLINDER},
    {"Ctrl+Ins", 57634},
    {"Shift+Ins", 57637},
    {"Shift+Tab", ID_SHIFT_CORNERS},
    {"X", ID_NUDGE_RIGHT},
    {"Ctrl+X", 57635},
    {"Shift+X", ID_NUDGE_LEFT},
    {"Y", ID_NUDGE_DOWN},
    {"Ctrl+Y", ID_REDO},
    {"Shift+Y", ID_NUDGE_UP},
    {"Z", ID_NUDGE_BACK},
    {"Ctrl+Z", ID_UNDO},
    {"Shift+Z", ID_NUDGE_FRONT},
    {"F4", ID_NEW_FACE},
    {"F5", ID_MIRROR_DUPLICATE},
};

} // namespace

std::span<const AcceleratorEntry> AcceleratorTable128() {
    return kTable;
}

std::span<const platform::Accelerator> EditorAccelerators() {
    // The key filter runs first and consumes Shift+Tab and the function keys F1 to F4, F6 to F9,
    // F11 and F12 (with or without Shift), so only the other entries can ever fire. Esc stays:
    // the filter lets it go on. Entries without a handler (clipboard, Alt+R) do nothing.
    static const std::vector<platform::Accelerator> table = [] {
        static const std::set<std::string> filtered = {"F1",       "F2",  "F3",       "Shift+F3", "F4",
                                                       "Shift+F4", "F6",  "Shift+F6", "F7",       "F8",
                                                       "F9",       "F11", "F12",      "Shift+Tab"};
        std::vector<platform::Accelerator> out;
        for (const AcceleratorEntry& e : kTable)
            if (!filtered.count(e.key)) out.push_back({QKeySequence(QString::fromLatin1(e.key)), e.id});
        return out;
    }();
    return table;
}

std::vector<int> CommandStringIds() {
    std::vector<int> ids;
    for (const auto& entry : GermanStrings())
        ids.push_back(entry.first);
    return ids;
}

std::string CommandBuiltInString(int id) {
    auto it = GermanStrings().find(id);
    return it == GermanStrings().end() ? std::string() : std::string(it->second);
}

void RegisterCommandResources() {
    platform::ResourceRegistry& res = platform::AppResources();
    for (const auto& [id, text] : GermanStrings())
        res.AddString(id, text);
    res.AddMenu(MainMenu());
    res.AddMenu(ViewWindowMenu());
    res.AddMenu({137, {MenuItem::Popup("", {MenuItem::Popup("Ansicht definieren", DefineViewItems())})}});
    res.AddMenu(View3DMenu());
    res.AddDialogTexts(165,
                       {{0, "Optimierung läuft ..."}, {1, "OK"}, {2, "Abbrechen"}, {1125, "Fortschritt: "}});
    res.AddDialogTexts(
        143,
        {{0, "V-Stellung der Tragfläche"}, {1, "OK"}, {2, "Abbrechen"}, {1041, "kleiner"}, {1042, "größer"}});
    res.AddDialogTexts(
        138, {{0, "Festlegung des Modelltyps"},
              {1, "OK"},
              {1001, "Helicopter"},
              {1002, "Flugzeug"},
              {1003, "Modelltyp"},
              {1004, "Um welche Art von Modell handelt es sich bei dem zu konstruierenden Objekt ?"}});
    res.AddDialogTexts(
        142,
        {{0, "Ansicht umbenennen"}, {1, "OK"}, {2, "Abbrechen"}, {1038, "Neuer Name für diese Ansicht:"}});
}
