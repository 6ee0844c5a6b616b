// An Internet shortcut (.url) of arbitrary bytes beside a scenery file: read as the menus read it, then
// opened as a click opens it (the launcher is replaced: nothing starts). Only a bounded http, https or
// mailto address without blanks or control characters may reach the launcher.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/base/Process.h"
#include "simulator/ShellLogic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::EnterScratchFolder();
    static const bool launcher = [] {
        platform::SetLauncherForTests([](const std::string&, const std::vector<std::string>& args) {
            if (args.size() != 1 || !platform::IsAllowedUrl(args[0]) || args[0].size() > 256) __builtin_trap();
            return true;
        });
        return true;
    }();
    (void)launcher;
    fuzzsupport::WriteInput("UMWELT/WLP/F/Verein.url", data, size);
    const UrlShortcut link = ReadUrlShortcut("UMWELT\\WLP\\F\\F.wlp");
    if (link.url.size() > 256 || link.name != "Verein") __builtin_trap();
    if (!link.url.empty()) platform::OpenUrl(link.url);
    return 0;
}
