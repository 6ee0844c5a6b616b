// The editor's settings file (TOQ.INI) on arbitrary text: the values the editor reads at its start, the
// main window's placement bounded by the screen as both programs bound it, the language among the packs
// and the recent files. A placement off the screen or a language outside the list traps.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "editor/EditorStartup.h"
#include "platform/base/Profile.h"
#include "platform/ui/WindowPlacement.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::EnterScratchFolder();
    fuzzsupport::WriteInput("TOQ.INI", data, size);
    const platform::Profile profile(".\\TOQ.INI");
    for (int i = 1; i <= 6; ++i)
        profile.GetString("MRU", "file" + std::to_string(i), "");
    if (const auto read = platform::PlacementFromText(profile.GetString("Allgemein", "Hauptfenster", "dummy"))) {
        for (auto [w, h] : {std::pair{1024, 768}, {640, 480}, {1, 1}}) {
            if (const auto p = platform::BoundedToScreen(*read, w, h)) {
                if (p->left < 0 || p->top < 0 || p->right > w || p->bottom > h || p->right <= p->left ||
                    p->bottom <= p->top || p->showCmd == platform::WindowPlacement::Minimized)
                    __builtin_trap();
            }
        }
    }
    const std::vector<std::string> packs{"deutsch", "english", "Francais"};
    for (int id : {0x07, 0x09, 0x0C, 0x11, 0x3FF}) {
        const LanguageChoice c = ChooseLanguage(packs, profile.GetString("Allgemein", "Sprache", ""), id);
        if (c.setIndex < -1 || c.setIndex >= static_cast<int>(packs.size())) __builtin_trap();
    }
    return 0;
}
