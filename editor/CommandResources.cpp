/*
 * Holds the editor's built-in German command texts, its menu layouts, its dialog texts and its
 * accelerator keys, and registers them with the application's resource registry. The strings are
 * one id-to-text table, and the same map both feeds the registry and answers CommandStringIds and
 * CommandBuiltInString. The menus are assembled from shared blocks of command ids: Items turns ids
 * into entries, using a per-menu text override where there is one and the main-menu texts
 * otherwise, and Join concatenates the pieces in order. Accelerator table 128 is listed once: it
 * is returned whole, and it is returned again without the keys that the editor's key filter takes
 * first.
 */
#include "editor/CommandResources.h"

#include <map>
#include <set>

#include "editor/CommandIds.h"
#include "editor/EditorApp.h"
#include "platform/ui/Resources.h"

using platform::MenuItem;

namespace {

// The commands' texts in German, the editor's built-in language; the language packs replace them by id.
const std::pair<int, const char*> kGermanStrings[] = {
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
    // Undo step names the views and the point page record by id.
    {61298, "Punktfunktion ändern"},
    {61309, "Punkt löschen"},
    {61311, "Punkt duplizieren"},
    {61312, "Punkt spiegelbildlich duplizieren"},
    {61413, "Neue Ansicht definieren"},
    {61414, "Mehrseitenansicht öffnen"},
    {61424, "Isolinie einfügen"},
    {61443, "Isopunkt einfügen"},
    {61445, "Ansicht umbenennen"},
    {61500, "Ansicht löschen"},
    {61503, "Koordinatensystem rotieren"},
    {61504, "Isopunkt verschieben"},
    {61505, "Isolinie verschieben"},
    {61506, "Bemaßung positionieren"},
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

// The map is built once, on the first call, and is sorted by id, so CommandStringIds returns the
// ids in ascending order even though the array groups them by use; if an id appeared twice, the
// range constructor would keep its first text.
const std::map<int, const char*>& GermanStrings() {
    static const std::map<int, const char*> strings(std::begin(kGermanStrings), std::end(kGermanStrings));
    return strings;
}

// Menu texts of the commands as the main menu shows them; the context menus change a few.
const std::map<int, const char*>& ItemTexts() {
    // Items looks ids up here with at(), so every id in a menu block without an override must have
    // an entry, or building the menus throws std::out_of_range.
    static const std::map<int, const char*> texts = {
        {ID_PROJECT_OPEN, "Projekt &öffnen..."},
        {ID_PROJECT_SAVE, "Projekt &speichern"},
        {ID_PROJECT_SAVE_AS, "Projekt speichern &unter..."},
        {ID_PROJECT_CLOSE, "Projekt s&chließen"},
        {ID_IMPORT_MOD, ".MOD Objekt importieren..."},
        {ID_EXPORT_MOD, ".MOD Objekt exportieren..."},
        {ID_RECENT_FIRST, "(Leer)"},
        {ID_APP_EXIT, "&Beenden"},
        {ID_UNDO, "Rückgängig\tStrg+Z"},
        {ID_REDO, "Wiederherstellen\tStrg+Y"},
        {ID_DELETE, "Objekt löschen\tEntf"},
        {ID_MIRROR_DUPLICATE, "Objekt spiegelbildlich duplizieren\tF5"},
        {ID_EDIT_TEXTURE, "Textur zum Bearbeiten öffnen\tStrg+E"},
        {ID_INSERT_POINT, "Punkt einfügen\tF2"},
        {ID_DUPLICATE_POINT, "Punkt duplizieren\tF3"},
        {ID_MIRROR_DUPLICATE_POINT, "Punkt spiegelbildlich duplizieren\tShift+F3"},
        {ID_SET_ORIGIN, "Punkt als neuen Koordinatenursprung definieren"},
        {ID_MIRROR_MOVE, "spiegelbildliche Punkte automatisch mitverschieben"},
        {ID_NEW_FACE, "Neue Fläche rechtsdrehend definieren\tF4"},
        {ID_BACK_FACE, "Neue Fläche als Rückseite einfügen\tShift+F4"},
        {ID_REVERSE_FACE, "Flächendrehsinn umkehren"},
        {ID_EDGES_SHARP, "Flächenrand zu keiner Fläche abrunden\tF11"},
        {ID_EDGES_ROUNDED, "Flächenrand zu allen Nachbarflächen abrunden\tF12"},
        {ID_NEW_CYLINDER, "Neuen Zylinder definieren\tF9"},
        {ID_INSERT_WHEEL, "Rad"},
        {ID_INSERT_ROTOR, "Rotor"},
        {ID_INSERT_OBJECT, "Objekt..."},
        {ID_NUDGE_LEFT, "Verschieben nach links\tShift+X"},
        {ID_NUDGE_RIGHT, "Verschieben nach rechts\tX"},
        {ID_NUDGE_UP, "Verschieben nach oben\tShift+Y"},
        {ID_NUDGE_DOWN, "Verschieben nach unten\tY"},
        {ID_NUDGE_FRONT, "Verschieben nach vorn\tShift+Z"},
        {ID_NUDGE_BACK, "Verschieben nach hinten\tZ"},
        {ID_BITMAP_OPEN, "Mehrseitenansicht öffnen..."},
        {32775, "Seitenansicht links"},
        {32776, "Seitenansicht rechts"},
        {32777, "Draufsicht"},
        {32778, "Druntersicht"},
        {32779, "Frontansicht"},
        {32780, "Rückansicht"},
        {32781, "weitere Seitenansicht"},
        {32782, "weitere Drauf-/Druntersicht"},
        {32783, "weitere Front-/Rückansicht"},
        {ID_RENAME_VIEW, "Ansicht umbenennen"},
        {ID_ISOLINE_X, "senkrecht zur X-Achse"},
        {ID_ISOLINE_Y, "senkrecht zur Y-Achse"},
        {ID_ISOLINE_Z, "senkrecht zur Z-Achse"},
        {ID_ISOPOINT, "Isopunkt einfügen"},
        {ID_COMPLETE_MIRROR, "Modell spiegelbildlich vervollständigen"},
        {ID_DIHEDRAL, "V-Stellungswinkel einstellen..."},
        {ID_DELETE_UNUSED_COLOURS, "Überflüssige Farben löschen"},
        {ID_DELETE_UNUSED_POINTS, "Überflüssige Punkte löschen"},
        {ID_OPTIMIZE, "Modell optimieren"},
        {ID_VIEW_AXES, "Koordinatensystem"},
        {ID_VIEW_ISOLINES, "Isolinien"},
        {ID_VIEW_ISOPOINTS, "Isopunkte"},
        {ID_VIEW_DIMENSION, "Bemaßung"},
        {ID_VIEW_GUIDE_PLANE, "Führungsebene\tF6"},
        {ID_VIEW_POINTS, "Punkte\tF7"},
        {ID_VIEW_FACE_EDGES, "Flächenränder\tF8"},
        {ID_VIEW_NO_TEXTURE, "3D-Ansicht ohne Textur"},
        {ID_VIEW_OPTIMIZED, "3D-Ansicht \"Optimierungsergebnis\""},
        {ID_VIEW_TIP_INFO, "Tip-Info"},
        {ID_VIEW_ALT_COLOURS, "Alternatives Farbschema"},
        {ID_VIEW_TOOLBAR, "Symbolleiste"},
        {ID_VIEW_STATUS_BAR, "Statusleiste"},
        {ID_VIEW_SIDE, "Seitenansicht"},
        {ID_VIEW_TOP, "Draufsicht"},
        {ID_VIEW_FRONT, "Frontansicht"},
        {ID_APP_ABOUT, "&Info über TOQ..."},
        {ID_HELP, "Anleitung\tF1"},
    };
    return texts;
}

// Because 0 is the separator marker, Items never treats 0 as a command id.
constexpr int kSep = 0; // a separator in an item list
// Texts the context menus give some items instead.
const std::map<int, const char*> kContextTexts = {{ID_MIRROR_MOVE, "spiegelbildliche Punkte mitverschieben"},
                                                  {ID_INSERT_OBJECT, "Objekt"}};

// Menu items of commands (kSep for a separator), with their main-menu texts unless `texts` has one.
std::vector<MenuItem> Items(std::initializer_list<int> ids, const std::map<int, const char*>& texts = {}) {
    // Each id becomes a separator or a command. For example, ID_INSERT_OBJECT with kContextTexts
    // gives "Objekt", and with no overrides it gives the main-menu "Objekt...".
    std::vector<MenuItem> out;
    for (int id : ids) {
        if (id == kSep) {
            out.push_back(MenuItem::Separator());
            continue;
        }
        auto own = texts.find(id);
        out.push_back(MenuItem::Command(id, own != texts.end() ? own->second : ItemTexts().at(id)));
    }
    return out;
}

// The parts are copied one after another in the order given, so the menu entries appear exactly in
// the order the callers list their blocks.
std::vector<MenuItem> Join(std::initializer_list<std::vector<MenuItem>> parts) {
    std::vector<MenuItem> out;
    for (const std::vector<MenuItem>& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The blocks the main menu's "Bearbeiten" shares with the context menus.
constexpr std::initializer_list<int> kPointBlock = {ID_INSERT_POINT, ID_DUPLICATE_POINT,
                                                    ID_MIRROR_DUPLICATE_POINT, ID_SET_ORIGIN, ID_MIRROR_MOVE};
// These blocks are shared between the main menu and the context menus, so changing one changes
// every menu built from it.
constexpr std::initializer_list<int> kSelectionBlock = {ID_DELETE, ID_MIRROR_DUPLICATE, ID_EDIT_TEXTURE};
constexpr std::initializer_list<int> kFaceBlock = {ID_NEW_FACE, ID_BACK_FACE, ID_REVERSE_FACE, ID_EDGES_SHARP,
                                                   ID_EDGES_ROUNDED};
constexpr std::initializer_list<int> kInsertAtPoint = {ID_INSERT_WHEEL, ID_INSERT_ROTOR, ID_INSERT_OBJECT};
constexpr std::initializer_list<int> kNudges = {ID_NUDGE_LEFT, ID_NUDGE_RIGHT, ID_NUDGE_UP,
                                                ID_NUDGE_DOWN, ID_NUDGE_FRONT, ID_NUDGE_BACK};
// The view-definition commands are raw numbers here, in ItemTexts and in the status-bar strings;
// the separator splits the six fixed views from the three additional ones.
constexpr std::initializer_list<int> kDefineViews = {32775, 32776, 32777, 32778, 32779,
                                                     32780, kSep,  32781, 32782, 32783};
constexpr std::initializer_list<int> kIsolines = {ID_ISOLINE_X, ID_ISOLINE_Y, ID_ISOLINE_Z};
// The same popup title is used in the "Bearbeiten" menu and in the view window's context menu.
constexpr const char* kInsertAtPointText = "Einfügen an selektiertem Punkt";

// The "Bearbeiten" menu and the 3D view's context menu after their first items.
std::vector<MenuItem> EditBody(const std::map<int, const char*>& texts) {
    // The overrides reach the selection, point and face blocks and the insert popup, but not
    // ID_NEW_CYLINDER or the nudges, which always take their main-menu texts; so with
    // kContextTexts only the mirror-move and insert-object entries change.
    return Join({Items(kSelectionBlock, texts),
                 {MenuItem::Separator()},
                 Items(kPointBlock, texts),
                 {MenuItem::Separator()},
                 Items(kFaceBlock, texts),
                 Items({kSep, ID_NEW_CYLINDER, kSep}),
                 {MenuItem::Popup(kInsertAtPointText, Items(kInsertAtPoint, texts)), MenuItem::Separator()},
                 Items(kNudges)});
}

platform::MenuResource MainMenu() {
    using M = MenuItem;
    // In menu 128, "Bearbeiten" is undo, redo and a separator followed by EditBody with no
    // overrides, so there it shows the main-menu texts.
    return {128,
            {M::Popup("&Datei", Join({Items({ID_PROJECT_OPEN, ID_PROJECT_SAVE, ID_PROJECT_SAVE_AS,
                                             ID_PROJECT_CLOSE, kSep, ID_IMPORT_MOD, ID_EXPORT_MOD, kSep}),
                                      {M::Popup("Zuletzt geöffnete Dateien", Items({ID_RECENT_FIRST}))},
                                      Items({kSep, ID_APP_EXIT})})),
             M::Popup("&Bearbeiten", Join({Items({ID_UNDO, ID_REDO, kSep}), EditBody({})})),
             M::Popup("&Fotogrammetrie", Join({Items({ID_BITMAP_OPEN, kSep}),
                                               {M::Popup("Ansicht definieren", Items(kDefineViews))},
                                               Items({ID_RENAME_VIEW, kSep}),
                                               {M::Popup("Isolinien einfügen", Items(kIsolines))},
                                               Items({ID_ISOPOINT})})),
             M::Popup("E&xtras", Items({ID_COMPLETE_MIRROR, ID_DIHEDRAL, ID_DELETE_UNUSED_COLOURS,
                                        ID_DELETE_UNUSED_POINTS, ID_OPTIMIZE})),
             M::Popup("&Ansicht", Items({ID_VIEW_AXES, ID_VIEW_ISOLINES, ID_VIEW_ISOPOINTS, ID_VIEW_DIMENSION,
                                         ID_VIEW_GUIDE_PLANE, ID_VIEW_POINTS, ID_VIEW_FACE_EDGES,
                                         ID_VIEW_NO_TEXTURE, ID_VIEW_OPTIMIZED, ID_VIEW_TIP_INFO,
                                         ID_VIEW_ALT_COLOURS, kSep, ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR})),
             M::Popup("&?", Items({ID_APP_ABOUT, ID_HELP}))}};
}

platform::MenuResource ViewWindowMenu() {
    using M = MenuItem;
    // In menu 136, a single untitled popup holds the view commands, the isolines and the point
    // block with the context texts. It does not use EditBody, so it has no face, cylinder or nudge
    // commands.
    return {
        136,
        {M::Popup(
            "",
            Join({Items({ID_RENAME_VIEW, ID_DELETE}),
                  {M::Popup("Isolinie einfügen", Items(kIsolines))},
                  Items({ID_ISOPOINT, kSep}),
                  Items(kPointBlock, kContextTexts),
                  {M::Popup(kInsertAtPointText, Items(kInsertAtPoint, kContextTexts)), M::Separator(),
                   M::Popup("Ansicht", Items({ID_VIEW_AXES, ID_VIEW_ISOLINES, ID_VIEW_ISOPOINTS,
                                              ID_VIEW_DIMENSION, ID_VIEW_POINTS, ID_VIEW_ALT_COLOURS}))}}))}};
}

platform::MenuResource View3DMenu() {
    using M = MenuItem;
    // The first three entries choose the 3D view's direction, and the display toggles follow after
    // a separator.
    const std::vector<M> view = Items(
        {ID_VIEW_SIDE, ID_VIEW_TOP, ID_VIEW_FRONT, kSep, ID_VIEW_AXES, ID_VIEW_GUIDE_PLANE, ID_VIEW_POINTS,
         ID_VIEW_FACE_EDGES, ID_VIEW_NO_TEXTURE, ID_VIEW_OPTIMIZED, ID_VIEW_TIP_INFO, ID_VIEW_ALT_COLOURS});
    // In menu 138, the untitled popup starts with the "Ansicht" submenu, followed by the shared
    // edit body with the context texts, and has no undo or redo entries.
    return {138,
            {M::Popup("", Join({{M::Popup("Ansicht", view), M::Separator()}, EditBody(kContextTexts)}))}};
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
    // The whole table is returned, including the keys that EditorAccelerators drops.
    return kTable;
}

std::span<const platform::Accelerator> EditorAccelerators() {
    // The key filter runs first and consumes Shift+Tab and the function keys F1 to F4, F6 to F9,
    // F11 and F12 (with or without Shift), so only the other entries can ever fire. Esc stays:
    // the filter lets it go on. Entries without a handler (clipboard, Alt+R) do nothing.
    static const std::vector<platform::Accelerator> table = [] {
        // Keys are compared with kTable's spelling exactly, so a key is dropped only if it is
        // written identically in both lists. F5 is not in this set, so "F5" stays mapped to
        // ID_MIRROR_DUPLICATE, while "F4" and "Shift+F4" are dropped.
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
    // The ids are read from the sorted map, so they come out in ascending order.
    for (const auto& entry : GermanStrings())
        ids.push_back(entry.first);
    return ids;
}

std::string CommandBuiltInString(int id) {
    auto it = GermanStrings().find(id);
    // An unknown id gives an empty string rather than an error.
    return it == GermanStrings().end() ? std::string() : std::string(it->second);
}

void RegisterCommandResources() {
    platform::ResourceRegistry& res = platform::AppResources();
    // All the built-in German strings are added before the menus.
    for (const auto& [id, text] : GermanStrings())
        res.AddString(id, text);
    res.AddMenu(MainMenu());
    res.AddMenu(ViewWindowMenu());
    // Menu 137 is built inline: an untitled popup whose only entry is the "Ansicht definieren"
    // submenu with the same ids as the main menu's.
    res.AddMenu({137, {MenuItem::Popup("", {MenuItem::Popup("Ansicht definieren", Items(kDefineViews))})}});
    res.AddMenu(View3DMenu());
    // Each dialog text list maps a control id to its text, so these ids must match the controls of
    // dialog 165 and of the dialogs that follow.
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
