/*
 * Supplies the panorama's message texts: a built-in German table keyed by string id, which the
 * program's own string for the same id replaces when that string's placeholders pass the format
 * check against the German one. FillText puts arguments into the "%s" and "%d" slots in order. The
 * three builders each take a heading text and add one "\r\n" line per entry for left-out start
 * places, unusable textures and reduced textures. Utf8 and Utf16Number convert between these
 * UTF-16 texts and the narrow strings used by the string source and the format check.
 */
#include "scenery/PanoTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/ModelFiles.h"
#include "modeldata/TextureRoom.h"

#include "platform/base/CodePage.h"
#include "platform/base/Numbers.h"
#include "transmitter/Funktion.h"

namespace {

// An id that is not listed gives an empty string, which PanoText reads as "not a panorama text".
// Placeholders in the returned text are filled later by FillText or the caller.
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
    case kPanoResolutionKept:
        return u"Die Panorama-Auflösung bleibt bei %d x %d.";
    case kSceneryEndsEarly:
        return u"die Datei endet nach %d Bytes vorzeitig";
    case kSceneryCountOutOfRange:
        return u"eine Anzahl bei Byte %d ist negativ oder größer, als eine Szenerie aufnehmen kann";
    case kSceneryReferenceToNothing:
        return u"ein Verweis bei Byte %d zeigt auf nichts";
    case kSceneryValueUnusable:
        return u"ein Wert bei Byte %d ist keine Zahl oder liegt außerhalb seines Bereichs";
    case kSceneryPhotoLeavesFolder:
        return u"der Name des Panoramabilds führt aus dem Arbeitsordner hinaus";
    case kStartPlacesLeftOut:
        return u"Diese Startplätze in %s können nicht verwendet werden und werden ausgelassen:";
    case kStartOffTheScenery:
        return u"liegt nicht auf der Szenerie";
    case kStartDirectionUnusable:
        return u"die Richtung ist keine Zahl oder liegt außerhalb ihres Bereichs";
    case kStartNoRoom:
        return u"es ist kein Platz für ihn (höchstens %d Startplätze)";
    case kTilesKeptWithoutPhoto:
        return u"Ohne das Panoramabild %s können diese Kacheln nicht neu erstellt werden.\r\n"
               u"Die Szenerie wird aus ihnen gezeigt:";
    case kTileOlderThanOverlay:
        return u"%s ist neuer als die Kachel";
    case kTileForOtherOverlays:
        return u"die Kachel wurde für andere Überlagerungen erstellt";
    case kTilesNotRenewed:
        return u"Diese Kacheln konnten nicht neu erstellt werden.\r\n"
               u"Die Szenerie wird aus den bisherigen gezeigt:";
    case kTileNotWritten:
        return u"die Kachel konnte nicht geschrieben werden";
    case kTileDamaged:
        return u"die Kachel ist beschädigt";
    case kTexturesLeftOut:
        return u"Diese Texturen können nicht verwendet werden und werden ausgelassen:";
    case kTextureUnreadable:
        return u"kein lesbares Bild von höchstens %d x %d Pixeln";
    case kTexturesReduced:
        return u"Diese Texturen werden verkleinert verwendet:";
    case kTextureReducedLine:
        return u"%s: %d x %d auf %d x %d Pixel, %s";
    case kReducedToLargest:
        return u"größer als die %d x %d Pixel, die eine Textur höchstens hat";
    case kReducedForRoom:
        return u"damit die Texturen des Modells höchstens %s Bytes halten";
    case kNamedOnLines:
        return u"%s (%d Zeilen)";
    default:
        return {};
    }
}

} // namespace

// An id without a built-in text returns empty before the translation is looked up, so the language
// pack cannot add ids of its own.
std::u16string PanoText(int id) {
    const std::u16string builtIn = BuiltInPanoText(id);
    if (builtIn.empty()) return {};
    // The program's text (a language pack's), when it takes the same numbers as the German one.
    const std::string translated = FlightString(id);
    if (translated.empty()) return builtIn;
    // The German text goes to UTF-8 so the check can compare its placeholders with those of the
    // narrow translated string.
    const std::string german = Utf8(builtIn);
    const std::string& chosen = platform::CheckedFormat(translated, german);
    // When the reference handed back is `german` itself, the built-in UTF-16 text is returned
    // without a round trip through UTF-8; any other result is converted.
    return &chosen == &german ? builtIn : platform::Utf8ToUtf16(chosen);
}

std::u16string PanoText(int id, std::initializer_list<std::u16string> args) {
    return FillText(PanoText(id), args);
}

// Each argument replaces the next placeholder. With "%s: %d x %d" and {"a","4","5"}: "%s" at 0
// gives "a: %d x %d", from 1; "%d" at 3 gives "a: 4 x %d", from 4; "%d" at 7 gives "a: 4 x 5".
std::u16string FillText(std::u16string text, std::initializer_list<std::u16string> args) {
    std::size_t from = 0;
    for (const std::u16string& a : args) {
        std::size_t at = from;
        // Only the two-character forms "%s" and "%d" count; a % followed by anything else, as in
        // "%02d", is passed over.
        while ((at = text.find(u'%', at)) != std::u16string::npos && at + 1 < text.size() &&
               text[at + 1] != u's' && text[at + 1] != u'd')
            ++at;
        // No placeholder is left, or a lone % ends the text: the remaining arguments are dropped.
        // Placeholders beyond the last argument stay as they are.
        if (at == std::u16string::npos || at + 1 >= text.size()) break;
        text.replace(at, 2, a);
        // The search goes on after the inserted text, so a % inside an argument is never taken for
        // a placeholder.
        from = at + a.size();
    }
    return text;
}

// Decimal digits and the minus sign are ASCII, so widening each char is enough, e.g. -12 becomes
// u"-12".
std::u16string Utf16Number(long long n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

namespace {
// One decimal place, e.g. 3.14159 becomes "3.1".
std::u16string Coordinate(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v));
    return platform::Utf8ToUtf16(text);
}
} // namespace

// The heading names the file; each place then gets its name, its three coordinates and its reason.
// Only NoRoom carries a number: the count of places the file may have.
std::u16string StartPlacesLeftOutText(const std::string& fileName,
                                      const std::vector<StartPlaceLeftOut>& places) {
    std::u16string text = PanoText(kStartPlacesLeftOut, {platform::Utf8ToUtf16(fileName)});
    for (const StartPlaceLeftOut& p : places)
        text += u"\r\n" + p.name + u" (" + Coordinate(p.x) + u", " + Coordinate(p.y) + u", " +
                Coordinate(p.z) + u"): " +
                (p.why == StartPlaceLeftOut::Why::NoRoom
                     ? PanoText(kStartNoRoom, {Utf16Number(p.room)})
                     : PanoText(p.why == StartPlaceLeftOut::Why::OffTheScenery ? kStartOffTheScenery
                                                                               : kStartDirectionUnusable));
    return text;
}

// A non-empty sizeText from the caller is shown as it stands; an empty one means the picture could
// not be read, and its reason states the pixel limit.
std::u16string TexturesLeftOutText(const std::vector<TextureLeftOut>& textures) {
    std::u16string text = PanoText(kTexturesLeftOut);
    for (const TextureLeftOut& t : textures) {
        text += u"\r\n" + t.name + u": ";
        if (!t.sizeText.empty()) {
            text += platform::Utf8ToUtf16(t.sizeText);
        } else {
            // What the texture rule takes, in pixels (any side up to the decoder's, no more in all).
            const auto side = static_cast<long long>(std::sqrt(static_cast<double>(kTextureSource.pixels)));
            text += PanoText(kTextureUnreadable, {Utf16Number(side), Utf16Number(side)});
        }
    }
    return text;
}

// Entries are grouped by name, in the order each name first appears. The group keeps the first
// entry's source size, the smallest target area and the line count.
std::u16string TexturesReducedText(const std::vector<TextureReduced>& textures) {
    // A picture named on many lines is told once: a box of one line a line would not fit the screen.
    struct Picture {
        TextureReduced smallest;
        int lines = 0;
    };
    std::vector<Picture> pictures;
    for (const TextureReduced& t : textures) {
        auto it = std::find_if(pictures.begin(), pictures.end(),
                               [&t](const Picture& p) { return p.smallest.name == t.name; });
        if (it == pictures.end()) {
            pictures.push_back({t, 0});
            it = pictures.end() - 1;
        }
        ++it->lines;
        TextureReduced& s = it->smallest;
        // Areas are compared in 64 bits so large sides cannot overflow int; 1024 x 512 (524288)
        // wins over 800 x 800 (640000).
        if (static_cast<long long>(t.toWidth) * t.toHeight < static_cast<long long>(s.toWidth) * s.toHeight) {
            s.toWidth = t.toWidth;
            s.toHeight = t.toHeight;
        }
        // Once any line of a picture was reduced for room, the whole group reports room as its
        // reason.
        s.room = s.room || t.room;
    }
    std::u16string text = PanoText(kTexturesReduced);
    for (const Picture& p : pictures) {
        const TextureReduced& t = p.smallest;
        const std::u16string why =
            t.room ? PanoText(kReducedForRoom, {Utf16Number(static_cast<long long>(texroom::kMaxBytes))})
                   : PanoText(kReducedToLargest, {Utf16Number(texroom::kLargestPicture.width),
                                                  Utf16Number(texroom::kLargestPicture.height)});
        // A name seen on several lines carries its count, e.g. "tree.bmp (3 Zeilen)"; a single
        // line keeps the bare name.
        const std::u16string name =
            p.lines > 1 ? PanoText(kNamedOnLines, {t.name, Utf16Number(p.lines)}) : t.name;
        text += u"\r\n" +
                PanoText(kTextureReducedLine, {name, Utf16Number(t.fromWidth), Utf16Number(t.fromHeight),
                                               Utf16Number(t.toWidth), Utf16Number(t.toHeight), why});
    }
    return text;
}

// Each UTF-16 unit becomes one byte below 0x80, two below 0x800, else three. For 'ü' (0xFC):
// 0xC0|3 = 0xC3 and 0x80|0x3C = 0xBC.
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
