/*
 * Adds the string-table texts shared by the model pages: index, none, smoke point, and the
 * special-function names of points. A function-level static flag makes every call after the first
 * do nothing, so any page may call it from its constructor.
 */
#include "editor-pages/PageStrings.h"

#include "platform/ui/Resources.h"

void RegisterPageStrings() {
    static bool done = false;
    // Set before adding, so only the first call adds anything.
    if (done) return;
    done = true;
    platform::AppResources().AddStrings({
        {61220, "Index"},
        {61224, "keine"},
        {61265, "Rauchaustrittspunkt"},
        // The special functions of points: landing gear, the twelve control-surface kinds (left
        // and right as the mirror pairs them), and rotor membership with its visibility.
        {61266, "tiefster Punkt des Hauptfahrwerks"},
        {61267, "tiefster Punkt des Bugfahrwerks"},
        {61268, "Fahrwerksteil"},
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
        {61281, "Rotor 0, nur im Stand"},
        {61282, "Rotor 0, nur drehend"},
        {61283, "Rotor 0, immer"},
        {61284, "Rotor 1, nur im Stand"},
        {61285, "Rotor 1, nur drehend"},
        {61286, "Rotor 1, immer"},
        {61287, "Rotor 2, nur im Stand"},
        {61288, "Rotor 2, nur drehend"},
        {61289, "Rotor 2, immer"},
        {61290, "Rotor 3, nur im Stand"},
        {61291, "Rotor 3, nur drehend"},
        {61292, "Rotor 3, immer"},
    });
}
