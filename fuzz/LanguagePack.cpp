// A language pack (SPRACHEN\*.lng, SPRACHEN.TOQ\*.lng) on arbitrary text: the parser, and the pack applied
// to a registry with strings, a menu with nested popups and dialog texts, whose texts are then read back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ui/Resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using platform::MenuItem;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    platform::LanguagePack pack;
    std::string error;
    platform::ParseLanguagePack(text, pack, error);
    platform::ResourceRegistry r;
    r.AddStrings({{1, "Eins"}, {61209, "Fehler beim Lesen der Umweltdaten !"}});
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
    return 0;
}
