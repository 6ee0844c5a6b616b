// A language pack (SPRACHEN\*.lng, SPRACHEN.TOQ\*.lng) on arbitrary text: the parser, and the pack applied
// to a registry with strings, a menu with nested popups and dialog texts, whose texts are then read back
// and the formatted ones filled in as the programs fill them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/base/Numbers.h"
#include "platform/ui/Resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using platform::MenuItem;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    platform::LanguagePack pack;
    std::string error;
    platform::ParseLanguagePack(text, pack, error);
    platform::ResourceRegistry r;
    r.AddStrings({{1, "Eins"},
                  {8, "Simulation %5.1f fps"},
                  {13, "Kanal %d: Kalibrierter Neutralimpuls %1.2f ms.\r\n"},
                  {904, "Der Simulator läuft bereits in %s."},
                  {61209, "Fehler beim Lesen der Umweltdaten !"},
                  {61342, "Graspiste %02d"}});
    r.AddMenu({128,
               {MenuItem::Popup("&Datei", {MenuItem::Command(57600, "&Neu\tStrg+N"), MenuItem::Separator(),
                                           MenuItem::Popup("&Zuletzt", {MenuItem::Command(57601, "1")})}),
                MenuItem::Command(32853, "Szenerie auswählen ...\tF3")}});
    r.AddDialogTexts(137, {{0, "Titel"}, {1, "OK"}});
    if (!r.LoadLanguagePackText(text, &error)) return 0;
    for (int id : r.StringIds())
        r.String(id);
    r.Menu(128);
    r.Menu(129);
    r.DialogText(137, 0);
    r.DialogText(137, 7);
    platform::FormatC(r.FormatString(8).c_str(), 888.0);
    platform::FormatC(r.FormatString(13).c_str(), 3, 1.5);
    platform::FormatC(r.FormatString(904).c_str(), "/home/pilot");
    platform::FormatC(r.FormatString(61342).c_str(), 27);
    // Every text of the pack in the place of a built-in one with a number, as the programs' checks choose.
    const std::string builtIn = "%d km";
    for (const auto& [id, translated] : pack.strings)
        platform::FormatC(platform::CheckedFormat(translated, builtIn).c_str(), id);
    return 0;
}
