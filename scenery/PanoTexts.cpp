#include "scenery/PanoTexts.h"

#include "platform/base/CodePage.h"
#include "platform/base/Numbers.h"
#include "transmitter/Funktion.h"

namespace {

std::u16string BuiltInPanoText(int id) {
    switch (id) {
    case 61209:
        return u"Fehler beim Lesen der Umweltdaten !";
    case 61336:
        return u"Das Panorama muß in der Auflösung   \r\n8160 x 3060 Pixel vorliegen.";
    case 61337:
        return u"Panorama lesen...";
    case 61338:
        return u"Panorama Kachel %d filtern...";
    case 61339:
        return u"Panorama Kachel %d schreiben...";
    case 61340:
        return u"Panorama Kachel %d lesen...";
    case 61214:
        return u"Startposition %d";
    case 61341:
        return u"Piste mit Gegenwind";
    case 61342:
        return u"Graspiste %02d";
    case 61343:
        return u"Asphaltpiste %02d";
    case 61344:
        return u"Betonpiste %02d";
    case 61345:
        return u"Vor den Füssen";
    case 61346:
        return u"Parkbereich";
    case 61347:
        return u"Helipad";
    case 61348:
        return u"Auf dem Tisch";
    case 61349:
        return u"Auf dem Dach";
    case 61350:
        return u"Ansicht von hinten";
    case 61351:
        return u"Ansicht von vorn";
    case 61352:
        return u"Ansicht von links";
    case 61353:
        return u"Ansicht von rechts";
    case 61287:
        return u"Bereit.";
    case kPanoWorldInstead:
        return u"Statt der Panorama-Szenerie wird die 3D-Welt gezeigt.";
    default:
        return {};
    }
}

} // namespace

std::u16string PanoText(int id) {
    const std::u16string builtIn = BuiltInPanoText(id);
    if (builtIn.empty()) return {};
    // The program's text (a language pack's), when it takes the same numbers as the German one.
    const std::string translated = FlightString(id);
    if (translated.empty()) return builtIn;
    const std::string german = Utf8(builtIn);
    const std::string& chosen = platform::CheckedFormat(translated, german);
    return &chosen == &german ? builtIn : platform::Utf8ToUtf16(chosen);
}

std::string Utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
