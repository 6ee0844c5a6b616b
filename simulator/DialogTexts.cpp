/*
 * Looks up the simulator's dialog texts by string id and keeps a built-in German table as the
 * fallback for every lookup. DlgString asks the application resources (a language pack) first and
 * falls back to the table. DlgFormat also passes the German text along for the format check.
 * DlgText handles control texts by dialog and control id and records every pair it is asked for in
 * a process-wide map. RegisterDialogStrings loads the table into a resource registry, and
 * DialogStringIds lists the table's ids, so a language pack can be checked against both.
 */
#include "simulator/DialogTexts.h"

#include "platform/base/Numbers.h"
#include "platform/ui/Resources.h"

#include <iterator>
#include <map>

namespace {

// One built-in text: its string id and the German text used when no resource holds that id.
struct Text {
    int id;
    const char* german;
};

// Every string id the dialogs use, with its German text. A lookup takes the first entry whose id
// matches, so each id should appear once. The dlgid entries are the program's own ids from the
// header, and the rest are ids the resources already use.
const Text kStrings[] = {
    {13, "Kanal %d: Kein Signal.\r\n"},
    {15, "Kanal %d: Kanal nicht in Mittelstellung.\r\n"},
    {16, "Kanal %d: Kalibrierter Neutralimpuls %1.2f ms.\r\n"},
    {17, "Funktionsbelegung (*.FNC) |*.fnc||"},
    {18, "Kanalzuordnung speichern"},
    {19, "Fehler beim Öffnen der Datei !"},
    {20, "Kanalzuordnung lesen"},
    {21, "Simulationsparameter"},
    {22, "Physikparameter"},
    {23, "Möchten Sie das geänderte Modell speichern ?"},
    {24, "Das gewählte Modell hat kein Fahrwerk und wird aus einer Höhe von 2 m abgeworfen."},
    {27, "Modell (*.PAR) |*.par||"},
    {28, "Modell speichern"},
    {29, "Diese Datei wurde mitgeliefert und sollte nicht verändert werden !"},
    {61218, "Kein Raster"},
    {61241, "lautlos"},
    {61247, "Die Kalibrierung war erfolglos. Überprüfen Sie, ob der Sender eingeschaltet war und das "
            "TALVER-Interface korrekt installiert ist."},
    {61248, "Die Kalibrierung wurde erfolgreich beendet."},
    {61249, "Vollen Heckrotorausschlag nach rechts"},
    {61250, "Vollen Nickausschlag nach vorn"},
    {61251, "Vollen Rollausschlag nach rechts"},
    {61252, "Voll Positiv-Pitch geben"},
    {61253, "Autorotationskanal auslösen"},
    {61254, "Maximale Kreiselsensibilität einstellen"},
    {61255, "Vollen Querruderausschlag nach rechts"},
    {61256, "Vollen Höhenruderausschlag geben"},
    {61257, "Vollen Seitenruderauschlag nach rechts"},
    {61258, "Landeklappen ausfahren"},
    {61259, "Gasknüppel in Standgasposition"},
    {61260, "Fahrwerk einfahren"},
    {61261, "Alle Knüppel zurück in Mittelstellung"},
    {61275, "Nebel"},
    {61276, "regnerisch"},
    {61277, "sonnig"},
    {61278, "wolkig"},
    {61279, "Sonnenuntergang"},
    {61280, "schwach bewölkt"},
    {61281, "Gitter"},
    {61282, "Kreuze"},
    {61283, "Linien"},
    {61284, "elektro"},
    {61285, "zweitakt"},
    {61286, "viertakt"},
    {61287, "Bereit."},
    {61297, "Ein gleichnamiger Flug existiert bereits. Möchten Sie ihn überschreiben ?"},
    {61299, "Unbekanntes Dateiformat !"},
    {61301, "Flug mit dem Trainer bei heftigem Wind"},
    {61302, "Impeller Demonstrationsflug"},
    {61303, "Kunstflugtraining"},
    {61304, "Landung mit gebrochenem Fahrwerk"},
    {61305, "Landung mit starkem Seitenwind"},
    {61306, "Schlechte Landung mit zuviel Fahrt"},
    {61307, "Segelflug mit Wurfstart"},
    {61308, "Start bei starkem Seitenwind"},
    {61309, "Strömungsabriss mit Trudeln"},
    {61310, "Touch and Go mit Klappen"},
    {61311, "Rundflug bei Windstille"},
    {61312, "Autorotation"},
    {61313, "Autorotation mit Bruchlandung"},
    {61314, "Autorotation nach Heckrotorausfall"},
    {61315, "Vorbildähnliches Fliegen"},
    {61316, "Schwebeflug mit Crash am Windmast"},
    {61317, "3D-Training mit Heading-Lock-Kreisel"},
    {61318, "Schwebeflugübungen"},
    {61324, "Beschreibung"},
    {61325, "Modell"},
    {61326, "Pilot"},
    {61331, "Szenerien"},
    {61332, "TALVER-Szenerie mit beliebig wählbarem Standort"},
    {61341, "Piste mit Gegenwind"},
    {61354, "Szenerie"},
    {61355,
     "Der Flug '%s'   \r\nkann nicht gezeigt werden, da das zugehörige   \r\nModell nicht installiert ist."},
    {61356, "Der Flug '%s'   \r\nkann nicht gezeigt werden, da die zugehörige   \r\nSzenerie nicht "
            "installiert ist."},
    {61359, "links"},
    {61360, "rechts"},
    {61361, "Mechanisch"},
    {61362, "Piezo"},
    {61363, "Piezo-Integral"},
    {dlgid::FncInvalid, "Die Datei ist keine gültige Kanalzuordnung und wurde nicht gelesen !"},
    {dlgid::FlightNameInvalid, "Die Beschreibung darf keine der Zeichen \\ / : * ? \" < > | enthalten und "
                               "nicht nur aus Punkten bestehen."},
    {dlgid::FlightHeaderInvalid, "Die Flugaufzeichnung ist beschädigt und kann nicht bearbeitet werden."},
    {dlgid::FlightTooShort, "Die Aufzeichnung ist zu kurz und wurde nicht gespeichert."},
    {dlgid::NamesNotOffered,
     "Nicht angeboten, da die Einstellungen ihren Namen nicht behalten können (zu lang "
     "oder mit Zeichen, die die Einstellungsdatei nicht speichert):\n%s"},
    {dlgid::NameNotKept,
     "Diesen Namen können die Einstellungen nicht behalten (zu lang oder mit Zeichen, die "
     "die Einstellungsdatei nicht speichert):\r\n%s\r\nBitte wählen Sie einen anderen."},
    {dlgid::DemoValuesLeftOut, "Der Flug %s enthält Werte, die nicht verwendet werden können, und wird ohne "
                               "sie gezeigt: %s"},
    {dlgid::DemoSound, "Antriebsgeräusch"},
    {dlgid::DemoRotorDiameter, "Rotordurchmesser"},
    {dlgid::DemoSpan, "Spannweite"},
    {dlgid::DemoTailRotorDiameter, "Heckrotordurchmesser"},
    {dlgid::DemoSmokeDensity, "Dichte der Abgaswolke"},
    {dlgid::DemoCgBelowHead, "Schwerpunktabstand unter Rotorkopf"},
    {dlgid::DemoCgAheadOfHead, "Schwerpunktabstand vor Rotorkopf"},
    {dlgid::DemoCgAboveWheel, "Schwerpunktabstand über Hauptfahrwerksrad"},
    {dlgid::DemoCgAheadOfWheel, "Schwerpunktabstand vor Hauptfahrwerksrad"},
    {dlgid::DemoRudder, "Seitenruderausschlag"},
    {dlgid::DemoElevator, "Höhenruderausschlag"},
    {dlgid::DemoAileron, "Querruderausschlag"},
    {dlgid::DemoFlap, "Landeklappenausschlag"},
    {dlgid::FlightNotRecordable, "Dieser Flug kann nicht aufgezeichnet werden: Eine Flugaufzeichnung nimmt "
                                 "Pfade von höchstens %d Zeichen auf, dieser hat %d:\r\n%s"},
    {dlgid::ParFilesBeyondList, "Nicht angeboten, da die Liste höchstens %d Parameterdateien zeigt:\n%s"},
    {dlgid::FlightsNotListed, "Nicht aufgeführt:\n%s"},
    {dlgid::FlightUnreadable, "nicht lesbar"},
    {dlgid::FlightUnknownVersion, "unbekanntes Dateiformat"},
    {dlgid::FlightDamaged, "beschädigt"},
    {dlgid::FlightNoRecords, "weniger als zwei Datensätze"},
    {dlgid::RecordingNotWritten,
     "Die Aufzeichnung konnte nicht in die Datei %s geschrieben werden (%s) und wurde nicht gespeichert."},
    {dlgid::FileNotWritten, "Die Datei %s konnte nicht geschrieben werden (%s)."},
    {dlgid::IsTheSettingsFile, "sie ist die Einstellungsdatei selbst"},
};

// Scratch array with one slot per table entry. DialogStringIds refills it on each call, and the
// pointer it returns stays valid for the whole run.
int kIds[std::size(kStrings)];

// Linear scan of the table. An id that is not in the table gives the empty literal, so DlgString
// of an unknown id with no resource returns an empty text.
const char* German(int id) {
    for (const Text& t : kStrings)
        if (t.id == id) return t.german;
    return "";
}

} // namespace

// A resource string wins whenever the resources hold the id, even if it is empty. The German table
// is used only when the id is absent from the resources.
std::string DlgString(int id) {
    const auto& r = platform::AppResources();
    if (r.HasString(id)) return r.String(id);
    return German(id);
}

// CheckedFormat receives the chosen text and the German one, so the German text with its
// conversions is the reference the other text is judged by.
std::string DlgFormat(int id) {
    return platform::CheckedFormat(DlgString(id), German(id));
}

// Function-local static, built on the first call, so DlgText can record texts no matter which
// file's code runs first.
std::map<std::pair<int, int>, std::string>& DialogTextsInUse() {
    static std::map<std::pair<int, int>, std::string> texts;
    return texts;
}

// emplace leaves an existing key untouched, so the first German text recorded for a dialog/control
// pair stays even if a later call passes a different one. Unlike DlgString, an empty resource text
// here falls back to German, so a pack cannot blank a control.
std::string DlgText(int dialogId, int controlId, const char* german) {
    DialogTextsInUse().emplace(std::make_pair(dialogId, controlId), german);
    std::string text = platform::AppResources().DialogText(dialogId, controlId);
    return text.empty() ? std::string(german) : text;
}

// Entries the registry already holds are skipped, so strings loaded before this call (a pack's)
// keep their text and only missing ids get the German one.
void RegisterDialogStrings(platform::ResourceRegistry& resources) {
    for (const Text& t : kStrings)
        if (!resources.HasString(t.id)) resources.AddString(t.id, t.german);
}

// count is the table size, and the ids come back in table order. Each call rewrites the same
// static array, so earlier returned pointers see the new contents, which are the same ids.
const int* DialogStringIds(int& count) {
    count = static_cast<int>(std::size(kStrings));
    for (int i = 0; i < count; ++i)
        kIds[i] = kStrings[i].id;
    return kIds;
}
