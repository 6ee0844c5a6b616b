// The built-in German texts of the colour, control-surface, rotor, wheel and cylinder pages.
#include "editor/EditorResources.h"

namespace {

// Runs during static initialisation of this file; the result is kept so that ElementPageTextsAdded
// can refer to it, which keeps the file linked in. Ids 61269 to 61280 are the twelve
// control-surface kinds in order, and each kind's first word matches a group name among 61319 to
// 61324; for example, "Querruder links" falls under "Querruder". Texts containing %d go through
// TextWithNumber, which fills only the first occurrence. The face page adds 61221 and 61225 again
// with the same wording.
const bool stringsAdded = AddBuiltInStrings({
    {61220, "Index"},
    {61221, "Eckpunkte"},
    {61224, "keine"},
    {61225, "Objekttextur"},
    // Control-surface kinds 1 to 12 as the point page names them; the word before the first blank
    // names the kind's group on the control-surface page.
    {61269, "Seitenruder oben"},
    {61270, "Seitenruder unten"},
    {61271, "Höhenruder hinten"},
    {61272, "Höhenruder vorn"},
    {61273, "Querruder links"},
    {61274, "Querruder rechts"},
    {61275, "Landeklappe links"},
    {61276, "Landeklappe rechts"},
    {61277, "V-Leitwerksruder links"},
    {61278, "V-Leitwerksruder rechts"},
    {61279, "Flaperon links"},
    {61280, "Flaperon rechts"},
    // Control-surface page.
    {61314, "Rudertyp"},
    {61315, "Achspunkte"},
    {61316, "Hinterkante"},
    {61317, " undefiniert"},
    {61318, "Rudertest für "},
    {61319, "Seitenruder"},
    {61320, "Querruder"},
    {61321, "V-Leitwerksruder"},
    {61322, "Flaperon"},
    {61323, "Höhenruder"},
    {61324, "Landeklappe"},
    {61325, "links"},
    {61326, "rechts"},
    {61327, "gedrückt"},
    {61328, "gezogen"},
    {61329, "-30°"},
    {61330, "+30°"},
    {61331, "Rudertest"},
    {61332, "Ruderachse definieren"},
    {61333, "Ruderachse ändern"},
    // Colour page.
    {61334, "Alpha"},
    {61335, "Material"},
    {61336, "Farbe"},
    {61337, " %d Farben sind selektiert. "},
    {61338, "Farben löschen"},
    {61339, "Farbe löschen"},
    {61340, "Farben duplizieren"},
    {61341, "Farbe duplizieren"},
    {61342, "Farbe ändern"},
    {61343, "Transparenz ändern"},
    {61344, "Material ändern"},
    {61345, "Farbe einfügen"},
    {61346,
     "Diese Operation löscht alle Flächen, Zylinder, Räder  \r\nund Rotoren, die diese Farbe verwenden !"},
    {61347, "Diese Operation löscht alle Flächen, Zylinder, Räder  \r\nund Rotoren, die selektierten Farben "
            "verwenden !"},
    {61348, "keine Transparenz"},
    {61349, "Texturtransparenz ändern"},
    {61350, "Farben ändern"},
    // Rotor page.
    {61351, "Rotortyp"},
    {61352, "Mittelpunkt"},
    {61353, "Durchmesser"},
    {61354, "Hauptrotor"},
    {61355, "Heckrotor"},
    {61356, "Propeller"},
    {61357, "undefinierter Typ"},
    {61358, "Rotortyp ändern"},
    {61359, "Rotormittelpunktindex ändern"},
    {61360, "Rotorsturz ändern"},
    {61361, "Rotorseitenzug ändern"},
    {61362, "Rotordurchmesser ändern"},
    {61363,
     "Der Rotor kann nicht eingefügt werden,\r\nda der Rotor T%d den selektierten Punkt\r\nbereits als "
     "Bezugspunkt verwendet."},
    {61364, "Neuen Rotor einfügen"},
    {61365, "Es können keine weiteren Rotoren eingefügt werden."},
    {61366, "Rotorfarbe ändern"},
    {61367, "Der Rotor kann nicht gelöscht werden, da der\r\nPunkt .%d ein Bestandteil dieses Rotors "
            "ist.\r\n\r\nZum Löschen des Rotors muß die Sonderfunktion\r\ndieses Punktes entfernt werden."},
    {61368, "Rotor löschen"},
    // Wheel page.
    {61369, "Punkt"},
    {61370, "Breite"},
    {61371, "Textur"},
    {61372, "Neues Rad einfügen"},
    {61373, "Es können keine weiteren Objekte eingefügt werden."},
    {61374, "Radmittelpunktindex ändern"},
    {61375, "Felgendurchmesser ändern"},
    {61376, "Raddurchmesser ändern"},
    {61377, "Radbreite ändern"},
    {61378, "Felgenfarbe ändern"},
    {61379, "Rad löschen"},
    {61380, "Radtextur ändern"},
    // Cylinder page.
    {61381, "Deckel 1"},
    {61382, "Mantel"},
    {61383, "Deckel 2"},
    {61384, "kein"},
    {61385, "kein Deckel"},
    {61386, "Mantelfarbe ändern"},
    {61387, "Zylinderdeckel 1 ändern"},
    {61388, "Zylinderdeckel 2 ändern"},
    {61389, "Zylinder ändern"},
    {61390, "Zylinderdurchmesser ändern"},
    {61391, "Neuen Zylinder einfügen"},
    {61392, "Es können keine weiteren Zylinder eingefügt werden."},
    {61393, "Zylinder definieren"},
    {61394, "Zylinder löschen"},
});

// Dialog 140, whose caption (control 0) is "Farbe". Ids 1023 and 1107 both read "RGB". The ranges
// "(0 .. 255)", "(0.0 .. 1.0)" and "(2 .. 500)" are only label texts; nothing in this file checks
// them. The "\r\n" breaks in the page messages above show that texts are passed on as written,
// line breaks included.
const bool colourDialog = AddBuiltInDialogTexts(140, {
                                                         {0, "Farbe"},
                                                         {1023, "RGB"},
                                                         {1024, "Farbauswahl"},
                                                         {1105, "0= transparent"},
                                                         {1106, "1= undurchsichtig"},
                                                         {1022, "Neue Farbe &einfügen"},
                                                         {1107, "RGB"},
                                                         {1108, "(0 .. 255)"},
                                                         {1109, "Alpha"},
                                                         {1110, "(0.0 .. 1.0)"},
                                                         {1111, "Material"},
                                                         {1112, "(2 .. 500)      2= Metall, 500= Plastik"},
                                                         {-1, "Transparent erscheinende Texturfarbe"},
                                                     });

// Dialog 144, captioned "Ruder". Control ids such as 1107 and 1108 name different controls in each
// dialog, so a text is keyed by dialog and control together, as DialogText takes them.
const bool rudderDialog = AddBuiltInDialogTexts(144, {
                                                         {0, "Ruder"},
                                                         {1107, "Punktpaar auf Ruderachse"},
                                                         {1050, "&Achspunkte definieren"},
                                                         {1108, "Punkt auf Ruderhinterkante"},
                                                         {1051, "Rudertest "},
                                                         {1053, "links"},
                                                         {1054, "rechts"},
                                                     });

// Dialog 145, captioned "Räder". Each size field has its own "[mm]" unit label (1109, 1111, 1113),
// so the same text appears three times under different ids.
const bool wheelDialog = AddBuiltInDialogTexts(145, {
                                                        {0, "Räder"},
                                                        {1107, "Mittelpunkt"},
                                                        {1108, "Durchmesser"},
                                                        {1109, "[mm]"},
                                                        {1110, "Felgendurchmesser"},
                                                        {1111, "[mm]"},
                                                        {1112, "Breite"},
                                                        {1113, "[mm]"},
                                                        {1114, "Felgenfarbe"},
                                                        {1115, "Texturquelle"},
                                                        {1059, "&Löschen"},
                                                        {1060, "Neues &Rad an selektiertem Punkt einfügen"},
                                                    });

// Dialog 146, captioned "Zylinder". The order of the entries does not matter: 1110 comes before
// 1108, and lookups go by id.
const bool cylinderDialog = AddBuiltInDialogTexts(146, {
                                                           {0, "Zylinder"},
                                                           {1107, "Eckpunkte"},
                                                           {1109, "Durchmesser"},
                                                           {1110, "[mm]"},
                                                           {1108, "Deckel 1"},
                                                           {1111, "Mantelfarbe"},
                                                           {1112, "Deckel 2"},
                                                           {1070, "&Löschen"},
                                                           {1069, "Neuen &Zylinder definieren"},
                                                       });

// Dialog 147, captioned "Rotor"; "[mm]" and "[°]" are separate unit labels that follow the
// diameter, side-pull and camber fields.
const bool rotorDialog = AddBuiltInDialogTexts(147, {
                                                        {0, "Rotor"},
                                                        {1107, "Bezugspunkt"},
                                                        {1108, "Rotortyp"},
                                                        {1111, "Durchmesser"},
                                                        {1112, "[mm]"},
                                                        {1109, "Seitenzug"},
                                                        {1110, "[°]"},
                                                        {1113, "Sturz"},
                                                        {1114, "[°]"},
                                                        {1115, "Farbe"},
                                                        {1116, "Drehzahltest"},
                                                        {1117, "langsam"},
                                                        {1118, "schnell"},
                                                        {1079, "&Löschen"},
                                                        {1080, "Neuen &Rotor an selektiertem Punkt einfügen"},
                                                    });

} // namespace

// Referenced by the pages so that the texts come with them.
bool ElementPageTextsAdded() {
    // True only when every registration above returned true; the pages call this before each text
    // lookup so that referring to it brings these initialisers along.
    return stringsAdded && colourDialog && rudderDialog && wheelDialog && cylinderDialog && rotorDialog;
}
