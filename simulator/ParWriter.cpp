#include "simulator/ParWriter.h"

#include "geometry/Trans.h"
#include "platform/base/CodePage.h"
#include "platform/base/Numbers.h"
#include "platform/base/Paths.h"
#include "platform/ui/FileDialogService.h"
#include "platform/ui/MessageService.h"

#include "simulator/AppState.h"
#include "simulator/DialogTexts.h"
#include "simulator/Settings.h"
#include "simulator/ShellActions.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>

namespace {

// To the 1/10000 the file keeps. A value whose ten-thousandths pass the float range has no fraction to
// round: it is written as it is, not as "inf".
std::string Rounded(float v) {
    const float rounded = RoundToGrid(v, 10000.0f);
    return platform::FormatC("%g", static_cast<double>(std::isfinite(rounded) ? rounded : v));
}

// Slot ranges of the INFO header, kept inside the table whatever the header says.
int LastIndex(std::span<ParamSlot> table, int slot) {
    return std::clamp(slot, 0, static_cast<int>(table.size()) - 1);
}

} // namespace

void PrepareParBases(std::span<ParamSlot> table) {
    const ParamInfo info = table[0].info;
    for (int s = 1; s <= LastIndex(table, info.settingCount); ++s) {
        if (table[s].link != 0) {
            table[s].value = 100.0f;
            table[s].base = 100.0f;
        } else {
            table[s].base = table[s].value;
        }
    }
    const int first = std::max(info.firstPhysicsSlot, 1);
    for (int s = first; s <= LastIndex(table, info.firstPhysicsSlot + info.physicsCount - 1); ++s)
        table[s].base = table[s].value;
}

std::string ParText(std::span<ParamSlot> table) {
    const ParamInfo info = table[0].info;
    const int last = LastIndex(table, info.lastSlot);
    std::string out;
    auto line = [&out](const std::string& text) { out += text + "\r\n"; };
    for (int s = 1; s <= last; ++s)
        line(table[s].isFloat ? Rounded(table[s].value) : platform::FormatC("%d", table[s].intValue));
    if (last + 2 < static_cast<int>(table.size())) {
        line(platform::Utf8ToCp1252(SlotName(table[last + 1])));
        line(platform::Utf8ToCp1252(SlotName(table[last + 2])));
    }
    auto key = [&](const char* name, int slot) {
        line(std::string(name) + "=" + Rounded(table[slot].value));
        table[slot].base = table[slot].value;
    };
    key("VORSPUR", ParSlot::VORSPUR);
    key("CG_FW_Y", ParSlot::CG_FW_Y);
    key("CG_FW_Z", ParSlot::CG_FW_Z);
    line(platform::FormatC("VERSION=%d", table[ParSlot::VERSION].intValue));
    key("EXP_NICK", ParSlot::EXP_NICK);
    key("EXP_ROLL", ParSlot::EXP_ROLL);
    key("EXP_GIER", ParSlot::EXP_GIER);
    if (info.modelType == 1) {
        key("J_RPM_INC", ParSlot::J_RPM_INC);
        key("J_RPM_DEC", ParSlot::J_RPM_DEC);
    }
    return out;
}

std::string ParameterfileFromPath(std::string_view path, const std::filesystem::path& workingFolder) {
    // A folder named like the model folders above the working folder (/home/Heli/...) is not one of them:
    // the path is taken relative to the working folder itself.
    std::string native(path);
    std::replace(native.begin(), native.end(), '\\', '/');
    std::error_code ec, homeEc;
    const std::filesystem::path chosen = std::filesystem::weakly_canonical(workingFolder / native, ec);
    const std::filesystem::path home = std::filesystem::weakly_canonical(workingFolder, homeEc);
    if (!ec && !homeEc) {
        const std::filesystem::path below = chosen.lexically_relative(home);
        if (!below.empty() && below.is_relative() && *below.begin() != "..")
            return platform::ToWindowsSeparators(below.generic_string());
    }
    return platform::ToWindowsSeparators(path);
}

bool SaveModelParFileFlow(platform::FileDialogService& files, platform::MessageService& messages,
                          std::span<ParamSlot> table, std::string& parameterfile, int& geaendert) {
    platform::FileDialogRequest request;
    request.save = true;
    request.title = DlgString(28);
    request.filter = DlgString(27);
    request.defaultExt = "PAR";
    request.fileName = "*.PAR";
    request.initialFolder = table[0].info.modelType == 0 ? "HELI\\" : "FLUGZEUG\\";
    request.overwritePrompt = true;
    while (auto chosen = files.Run(request)) {
        // The file is the model the settings name at the next start: a name they cannot keep is refused
        // before anything is written.
        std::error_code ec;
        const std::string kept = ParameterfileFromPath(chosen->path, std::filesystem::current_path(ec));
        if (!SettingsCanKeep(kept, kParameterfileChars)) {
            messages.Show(platform::FormatC(DlgFormat(dlgid::NameNotKept).c_str(), kept.c_str()),
                          platform::MessageButtons::Ok, platform::MessageIcon::Stop);
            continue;
        }
        // The bases move only with a written file.
        std::vector<ParamSlot> copy(table.begin(), table.end());
        PrepareParBases(copy);
        const std::string text = ParText(copy);
        errno = 0;
        if (!platform::WriteFileAtomic(chosen->path, text)) {
            // String 29 speaks of a write-protected file: it stands for that reason alone.
            const int err = errno;
            const bool protectedFile = err == EACCES || err == EPERM || err == EROFS;
            messages.Show(NotWrittenText(dlgid::FileNotWritten, chosen->path, platform::SystemReason(err),
                                         protectedFile ? 29 : sid::FileWriteError),
                          platform::MessageButtons::Ok, platform::MessageIcon::Stop);
            continue;
        }
        std::copy(copy.begin(), copy.end(), table.begin());
        parameterfile = kept;
        geaendert = 0;
        return true;
    }
    return false;
}

bool ChangedModelMayGo(platform::MessageService& messages, const std::string& question,
                       const std::function<bool()>& save) {
    const int answer =
        messages.Show(question, platform::MessageButtons::YesNoCancel, platform::MessageIcon::Question);
    if (answer == platform::IDCANCEL) return false;
    return answer != platform::IDYES || (save && save());
}
