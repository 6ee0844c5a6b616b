/*
 * Fills a resource registry with the simulator's built-in German texts: the flat string table, the
 * shared status prompts of the language and display-mode commands, the main and context menus, and
 * the texts of each dialog. RegisterSimulatorResources is the single entry point: it adds the
 * table first, then the menus, then calls RegisterDialogTexts. Strings are keyed by ids from sid,
 * from cmd or by bare numbers. Dialog texts are keyed by a dialog id and, inside it, a control id.
 * SimMain's already-running report calls this registration before it loads a language pack over
 * the result.
 */
#include "simulator/SimStrings.h"

#include "platform/ui/Resources.h"
#include "simulator/Commands.h"

namespace {

// The program's own texts in German, its built-in language; the language packs replace them by id.
const std::pair<int, const char*> kGermanStrings[] = {
    {sid::NeedsColourDepth,
     "Dieses Programm benötigt einen Anzeigemodus mit einer Farbtiefe von 16 oder 32 Bit.\r\n"
     "Stellen Sie in den Anzeigeeinstellungen Ihrer Arbeitsumgebung eine Farbtiefe von 16 oder "
     "32 Bit (24 Bit unter X11) ein und starten Sie TALVER erneut."},
    {sid::NoGraphicsDriver, "Es konnte kein Grafiktreiber mit OpenGL 3.3 gefunden werden!"},
    {5, "Vollbild in "},
    {6, "Es konnte kein TALVER-Interface gefunden werden !\r\nBitte überprüfen Sie die korrekte "
        "Installation."},
    {sid::NoHardwareDriver,
     "Es wurde kein hardwarebeschleunigter Grafiktreiber gefunden.\r\n"
     "Eine flüssige Simulation wird so nicht möglich sein.\r\n\r\n"
     "Abhilfe schaffen kann:\r\n"
     " - ein Neustart in einer anderen Bildschirmauflösung,\r\n"
     " - ein aktueller Grafiktreiber (die Simulation läuft zur Zeit auf dem Software-Renderer),\r\n"
     " - eine neuere Grafikkarte."},
    {sid::SimulationFps, "Simulation läuft mit %2.0f fps."},
    {sid::NeedsOpenGL, "Dieses Programm benötigt OpenGL 3.3 oder eine höhere Version."},
    {sid::SimulationStopped, "Simulation angehalten."},
    {sid::InterfaceNotAnswering,
     "Das TALVER-Interface antwortet nicht !\r\nBitte überprüfen Sie die korrekte Installation.  "},
    {25, "TALVER Modellflugsimulation"},
    {26, " (geändert)"},
    {30, " und "},
    {31, "Zum Steuern dieses Modells muß noch die Steuerfunktion "},
    {32, " zugeordnet werden."},
    {33, "\r\n\r\nMöchten Sie diese Funktion jetzt zuordnen ?"},
    {34, "Zum Steuern dieses Modells müssen noch die Steuerfunktionen "},
    {35, " zugeordnet werden.\r\n\r\nMöchten Sie diese Funktionen jetzt zuordnen ?"},
    {36, "Der Kanal "},
    {37, " ist mehreren Steuerfunktionen zugeordnet."},
    {38, "\r\n\r\nMöchten Sie die Kanalzuordnung jetzt ändern ?"},
    {39, "Die Kanäle "},
    {40, " sind jeweils mehreren Steuerfunktionen zugeordnet."},
    {sid::NoHardwareDriverStart,
     "Der gewählte Grafiktreiber ist nicht hardwarebeschleunigt.   \r\nEine flüssige Simulation wird "
     "nicht möglich sein.\r\n\r\nMöchten Sie die Simulation trotzdem starten ?"},
    {sid::SimulationRunning, "Simulation läuft ..."},
    {61206, "Beim Wechsel in den Vollbildmodus ist ein Fehler aufgetreten.\r\nDie Simulation erfolgt im "
            "Fenster."},
    {61208, "Fehler beim Lesen der Modelldarstellung !"},
    {61209, "Fehler beim Lesen der Umweltdaten !"},
    {61210, "Simulation (*.SIM) |*.sim||"},
    {61211, "Simulation speichern"},
    {61212, "Simulation lesen"},
    {61221, "Schwebeflugtraining: Sie steuern "},
    {61222, "Nick, "},
    {61223, "Roll, "},
    {61224, "Pitch, "},
    {61225, "Heckrotor, "},
    {sid::IniWriteError, "Fehler beim Schreiben der .INI-Datei ! "},
    {sid::Ready, "Bereit."},
    {61288, "Sprach&e"},
    {sid::RecordingKBytes, "Flugaufzeichnung (%d KBytes)."},
    {sid::FileWriteError, "Fehler beim Schreiben der Datei !"},
    {sid::HomepageError, "Fehler beim Aufruf der Homepage."},
    {61327, "Torque-Trainer: Sie steuern Motordrossel, "},
    {61328, "Höhenruder, "},
    {61329, "Seitenruder, "},
    {61330, "Querruder, "},
    {61350, "Ansicht von hinten"},
    {61351, "Ansicht von vorn"},
    {61352, "Ansicht von links"},
    {61353, "Ansicht von rechts"},
    {61357, "Ansicht von oben"},
    {61358, "Ansicht von unten"},
    {sid::EditorMissing, "Der Modelleditor TOQ wurde nicht gefunden:\r\n%s"},
    {sid::AlreadyRunning, "TALVER läuft bereits auf dieser Anzeige mit dem Arbeitsordner %s; "
                          "sein Fenster wurde nach vorn geholt."},
    {sid::SoftwareRenderer, "Grafik: %s"},
    {sid::NoBrowser, "Es ließ sich kein Browser starten. Die Seite liegt hier:"},
    {sid::HelpPageError, "Fehler beim Aufruf der Hilfeseite."},
    {sid::OpenerExitStatus, "Der Öffner des Desktops (xdg-open) endete mit dem Status %d."},
    {sid::OpenerSignal, "Der Öffner des Desktops (xdg-open) wurde durch das Signal %d beendet."},
    {sid::OpenerNotStarted, "Der Öffner des Desktops ließ sich nicht starten (%s)."},
    {sid::PageMissing, "Die Seite ist nicht vorhanden."},
    {sid::LinkRefused, "Geöffnet werden nur Adressen mit http, https und mailto."},
    {sid::AboutNotice, "Ein freier Nachbau für Linux. Ohne Gewähr."},
    {sid::SettingsTooLarge, "Die Datei %s ist zu groß (%s Bytes, höchstens %s) und wurde nicht gelesen."},
    {sid::SettingsUnreadable, "Die Datei %s konnte nicht gelesen werden."},
    {sid::SettingsDefaultsAtStart,
     "TALVER beginnt mit den Grundeinstellungen und schreibt nicht in diese Datei."},
    {sid::SettingsUnchanged, "Es wurde keine Einstellung geändert."},
    {sid::SettingsNotWritable, "Die Datei %s konnte nicht geschrieben werden."},
    {sid::RestartsStopped,
     "Der Flug wurde angehalten: Das Modell ist nach jedem Neustart von selbst wieder abgestürzt.\r\n"
     "Bitte prüfen Sie das Modell, seine Parameter und den Startplatz der Szenerie."},
    {sid::SkyRefused, "Die Himmelsdatei %s kann nicht verwendet werden.\r\n"
                      "Es wird der voreingestellte Himmel gezeigt."},
    // Status-bar prompts of the commands (text before '\n'; the tooltip after it).
    {cmd::SimulationOpen, "Lädt alle Einstellungen aus einer Simulationsdatei.\nSimulation öffnen"},
    {cmd::SimulationSave, "Speichert alle Einstellungen in einer Simulationsdatei.\nSimulation speichern"},
    {cmd::GraphicsCard, "Wählt die Grafikkarte für die Darstellung.\nGrafikkarte"},
    {cmd::GraphicsDriver, "Wählt den Grafiktreiber für die Darstellung.\nGrafiktreiber"},
    {cmd::AppExit, "Beendet das Programm.\nBeenden"},
    {cmd::ModelSelect, "Wählt ein anderes Modell.\nModell"},
    {cmd::SaveModel, "Speichert die Parameter des Modells.\nModell speichern"},
    {cmd::ModelParameters, "Ändert die Parameter des Modells.\nModellparameter"},
    {cmd::PhysicsParameters, "Ändert die physikalischen Parameter des Modells.\nPhysikparameter"},
    {cmd::SzenerieAuswaehlen, "Wählt die Szenerie.\nSzenerie"},
    {cmd::SzenerieAendern, "Ändert Himmel, Raster und Gelände der 3D-Welt.\nSzenerie ändern"},
    {cmd::LoadChannelAssignment, "Liest eine gespeicherte Kanalzuordnung.\nKanalzuordnung lesen"},
    {cmd::SaveChannelAssignment, "Speichert die Kanalzuordnung.\nKanalzuordnung speichern"},
    {cmd::ChannelAssignment, "Ordnet die Kanäle des Senders den Steuerfunktionen zu.\nKanalzuordnung"},
    {cmd::ChannelMonitor, "Zeigt die Werte aller Kanäle.\nKanalanzeige"},
    {cmd::Calibrate, "Misst die Nullstellung aller Kanäle.\nKalibrieren"},
    {cmd::SimStart, "Start der Flugsimulation.\nStart"},
    {cmd::SimStop, "Stop der Flugsimulation.\nStop"},
    {cmd::Autostart, "Startet die Simulation, sobald der Sender eingeschaltet wird.\nAutostart"},
    {cmd::WindowMode, "Simulation im Fenster.\nFenster"},
    {cmd::FullScreenCurrent, "Simulation im Vollbild in der aktuellen Auflösung.\nVollbild"},
    {cmd::VSync, "Bildwechsel im Takt der Bildwiederholung.\nV-Sync"},
    {cmd::TorqueTraining, "Übungen für den Torque-Flug.\nTorque-Training"},
    {cmd::HoverTraining, "Übungen für den Schwebeflug.\nSchwebeflugtraining"},
    {cmd::Promenade, "Spaziergang über den Flugplatz.\nPromenade"},
    {cmd::SimParameters, "Ändert die Parameter der Simulation.\nSimulationsparameter"},
    {cmd::RecordFlight, "Zeichnet den nächsten Flug auf.\nFlug aufzeichnen"},
    {cmd::ShowFlights, "Führt aufgezeichnete Flüge vor.\nFlüge vorführen"},
    {cmd::PlayAllDemos, "Führt alle aufgezeichneten Flüge vor.\nAlle Flüge"},
    {cmd::AppAbout, "Zeigt Programminformationen an.\nInfo"},
    {cmd::HelpIndex, "Öffnet die Hilfe.\nHilfe"},
    {cmd::WebSite, "Öffnet die Startseite der Hilfe.\nHomepage"},
    {cmd::StartModelEditor, "Startet den Modelleditor mit dem aktuellen Modell.\nModelleditor"},
};

// Declared ahead inside the unnamed namespace because RegisterSimulatorResources calls it before
// its definition further down. The later definition reopens the same unnamed namespace of this
// file, so both name one internal function.
void RegisterDialogTexts(platform::ResourceRegistry& r);

} // namespace

// Registers the whole German set into r in a fixed order: the string table first, then the
// generated command prompts, then the menus, and the dialog texts last.
void RegisterSimulatorResources(platform::ResourceRegistry& r) {
    // Takes the whole array at once. Each pair is an id and its text. Line breaks inside a text
    // are written as \r\n, and the %s, %d and %2.0f markers are filled in by the caller, so a text
    // that replaces one must keep the same markers in the same order.
    r.AddStrings(kGermanStrings);
    // Ten language-switch commands, ids cmd::LanguageFirst to cmd::LanguageFirst+9. All of them
    // get the same prompt, because the entry itself names the language.
    for (int i = 0; i < 10; ++i)
        r.AddString(cmd::LanguageFirst + i, "Umschaltung aller Programmtexte auf diese Sprache.");
    // Forty display-mode commands, indices 0 to 39, each mapped to its command id by
    // DisplayModeCommand. They all share one prompt, since the menu entry shows the mode.
    for (int i = 0; i < 40; ++i)
        r.AddString(DisplayModeCommand(i), "Darstellung der Simulation in diesem Grafikmodus.");
    // Only the menu structures are added here. The prompts of their commands come from the cmd
    // entries of the string table.
    r.AddMenu(MainMenuResource());
    // The four context menus: scenery, helicopter, plane and playback, each built by id.
    for (int id : {kMenuScenery, kMenuHeli, kMenuPlane, kMenuPlayback})
        r.AddMenu(ContextMenuResource(id));
    // Dialog texts go in last, once the strings and menus are in place.
    RegisterDialogTexts(r);
}

namespace {

// Each call gives one dialog id and its list of control-id/text pairs. Entry 0 holds the text that
// reads as the window title. The other control ids only mean something inside their own dialog: id
// 2 is "OK" in dialogs 100 and 177 but "Abbrechen" in 186 and 208.
void RegisterDialogTexts(platform::ResourceRegistry& r) {
    // The about box. Its "Version %s" text keeps one %s, which is filled with the version string.
    r.AddDialogTexts(100, {{0, "Info über TALVER"},
                           {1, "TALVER Modellflugsimulator"},
                           {1188, "Version %s"},
                           {1176, "Demoflüge zeigen"},
                           {2, "OK"}});
    // The search notice holds a single text, under control id 1, with no buttons.
    r.AddDialogTexts(168, {{1, "Suche TALVER Interface ..."}});
    // Its %d x %d takes two integers, the panorama width and height, so 1024 and 512 would read
    // "1024 x 512".
    r.AddDialogTexts(208, {{0, "TALVER"},
                           {1194, "Die Bilddaten werden für die Panorama Auflösung %d x %d vorbereitet."},
                           {2, "Abbrechen"}});
    // The retry prompt has no text of its own here. Only the title and the three buttons
    // Wiederholen, Abbrechen and Hilfe are given.
    r.AddDialogTexts(209, {{0, "TALVER"}, {4, "Wiederholen"}, {2, "Abbrechen"}, {9, "Hilfe"}});
    // The language choice dialog: title plus the OK and Abbrechen buttons.
    r.AddDialogTexts(186, {{0, "Sprachauswahl"}, {1, "OK"}, {2, "Abbrechen"}});
    // Asks for the transmitter to be switched off and offers only OK.
    r.AddDialogTexts(176, {{0, "TALVER"}, {1, "Fernsteuerung bitte abschalten !"}, {2, "OK"}});
    // Asks for the transmitter to be switched on and offers OK and Abbrechen. Here OK is control 2
    // and Abbrechen control 3, unlike dialog 186.
    r.AddDialogTexts(177,
                     {{0, "TALVER"}, {1, "Fernsteuerung bitte einschalten !"}, {2, "OK"}, {3, "Abbrechen"}});
    // The '&' in "&Hilfe" marks the keyboard mnemonic letter. The same control id 1177 carries the
    // help button in dialogs 158, 169, 161 and 187.
    r.AddDialogTexts(158, {{0, "Grafiktreiber auswählen"},
                           {1, "Installierte Treiber:"},
                           {1147, "Schnellsten Treiber wählen"},
                           {2, "OK"},
                           {3, "Abbrechen"},
                           {1177, "&Hilfe"}});
    // Same layout as the driver dialog 158, without the fastest-driver choice 1147.
    r.AddDialogTexts(169, {{0, "Grafikkarte auswählen"},
                           {1, "Installierte Grafikkarten:"},
                           {2, "OK"},
                           {3, "Abbrechen"},
                           {1177, "&Hilfe"}});
    // Eight hover-training levels under control ids 1151 to 1158, each naming the axes the pilot
    // steers. 1198 is the inverted-flight option.
    r.AddDialogTexts(161, {{0, "Schwebeflugtraining"},
                           {1151, "&1. Roll"},
                           {1152, "&2. Roll, Pitch"},
                           {1153, "&3. Nick"},
                           {1154, "&4. Nick, Pitch"},
                           {1155, "&5. Nick, Roll"},
                           {1156, "&6. Nick, Roll, Pitch"},
                           {1157, "&7. Nick, Roll, Heckrotor"},
                           {1158, "&8. Nick, Roll, Pitch, Heckrotor"},
                           {1198, "Rückenlage"},
                           {1, "Training beginnen"},
                           {2, "Abbrechen"},
                           {1177, "&Hilfe"}});
    // Reuses control ids 1151 to 1155 for five torque-training levels. That is allowed because
    // control ids are scoped by the dialog id 187, so they do not clash with the same ids in
    // dialog 161.
    r.AddDialogTexts(187, {{0, "Torque-Trainer"},
                           {1151, "&1. Motordrossel"},
                           {1152, "&2. Motordrossel, Höhenruder"},
                           {1153, "&3. Motordrossel, Seitenruder"},
                           {1154, "&4. Motordrossel, Höhenruder, Seitenruder"},
                           {1155, "&5. Motordrossel, Höhenruder, Seitenruder, Querruder"},
                           {1, "Training beginnen"},
                           {2, "Abbrechen"},
                           {1177, "&Hilfe"}});
}

} // namespace
