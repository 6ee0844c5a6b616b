// Writes the system refuses, through the real editor on an X server of its own, in German and in English: a
// project saved onto a disk too small for it and a model exported into a folder on a file system mounted
// read-only are each told once, under the system's message, with the file's full path and the system's
// reason; no file of them is left behind and the model stays open as it was. The disk and the read-only file
// system are a tmpfs of 64 KiB and one remounted read-only in a mount namespace of the test's own, which the
// editor it starts shares; where the machine gives no such namespace the test is skipped.
#include "platform/base/tests/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <locale.h>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <type_traits>
#include <vector>

// Last: it brings Xlib, whose macros (None, Status, Bool) clash with the C++ headers.
#include "editor/tests/ToqE2EEditor.h"

namespace {

using namespace program_test;
using namespace toq_test;
namespace fs = std::filesystem;

// A helicopter of two faces, each of its own colour: nothing in it is unused, so the export asks nothing.
const char* const kModel =
    "; TALVER TOQ V2.24 Export.\n; KUFE.MOD\nHELI\nMAXCOLOR 255\n"
    "RGBAM  0, 200,  10,  10, 1.00, 30\nRGBAM  1,  10, 200,  10, 1.00, 30\nCREASE 100\n"
    "P  0.000,  0.000,  0.000, 0         ;p0\nP  0.100,  0.000,  0.000, 0         ;p1\n"
    "P  0.000,  0.100,  0.000, 0         ;p2\nP  0.000,  0.000,  0.100, 0         ;p3\n"
    "F 3, 0,1,2, 0,-1 \nF 3, 0,2,3, 1,-1 \nEDEF 1\n";

// `small` a file system of 64 KiB and `locked` one mounted read-only, in a mount namespace the test process
// takes for itself; the programs it starts afterwards see them. Unmounted again at the end.
class PrivateMounts {
  public:
    // False (errno says why) where the machine gives no mount namespace or no tmpfs in it.
    bool Make(const fs::path& small, const fs::path& locked) {
        fs::create_directories(small);
        fs::create_directories(locked);
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return false;
        for (const fs::path& p : {small, locked}) {
            if (::mount("none", p.c_str(), "tmpfs", 0, "size=64k") != 0) return false;
            mounted_.push_back(p);
        }
        return ::mount(nullptr, locked.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    ~PrivateMounts() {
        for (const fs::path& p : mounted_)
            ::umount2(p.c_str(), MNT_DETACH);
    }

  private:
    std::vector<fs::path> mounted_;
};

struct Language {
    const char* name;   // in TOQ.INI
    const char* locale; // the user's, whose words the system's reasons are in
    const char* title;  // the main window's, and the message boxes'
    const char* saveAs; // the captions of the save and the export dialogs and of the model type's
    const char* exportTo;
    const char* modelType;
    const char* told; // the system's message, its line break a blank as the box shows it
    const char* file; // "%s" the file, "%s" the reason
};

const Language kLanguages[] = {
    {"deutsch", "de_DE.UTF-8", "TALVER Modellkonstruktion", "Konstruktionsprojekt speichern",
     "Objekt bzw. Modelldarstellung speichern", "Festlegung des Modelltyps",
     "Die Datei konnte nicht zum Schreiben geöffnet werden. Entfernen Sie zunächst den Schreibschutz.",
     "Die Datei %s konnte nicht geschrieben werden (%s)."},
    {"english", "en_US.UTF-8", "TALVER model construction", "Save construction project",
     "Save object or model", "Model type",
     "The file could not be opened for writing. Remove its write protection first.",
     "The file %s could not be written (%s)."},
};

void PrintTo(const Language& l, std::ostream* os) {
    *os << l.name;
}

// toq_e2e on an X server of its own; every message box it shows is kept by its texts.
class Editor : public E2EEditor {
  public:
    using E2EEditor::E2EEditor;
    std::vector<std::string> Look() {
        std::vector<std::string> now = MessageBoxTexts(ReadBytes(texts_));
        for (const std::string& b : now)
            if (std::find(boxes_.begin(), boxes_.end(), b) == boxes_.end()) boxes_.push_back(b);
        return now;
    }
    const std::vector<std::string>& Boxes() const { return boxes_; }
    // Waits for a message box that says `phrase`, answers it with Return and waits until its window is gone.
    bool Answer(const std::string& phrase, double seconds = 60) {
        const std::string search = "search --onlyvisible --name '^" + kBoxTitle + "$'";
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end && !run_->WaitEnd(0)) {
            const std::string box = Shows(phrase) ? NewestWindow(Xdo(search)) : std::string();
            if (!box.empty()) {
                Keys(static_cast<Window>(std::stoul(box)), "Return");
                for (int i = 0; i < 50 && Listed(Xdo(search), box); ++i)
                    Sleep(200);
                if (!Listed(Xdo(search), box)) {
                    answered_ = box;
                    return true;
                }
            }
            Sleep(200);
        }
        return false;
    }
    // Whether a message box shown now says `phrase`.
    bool Shows(const std::string& phrase) {
        for (const std::string& b : Look())
            if (b.find(phrase) != std::string::npos) return true;
        return false;
    }
    // Whether a box other than the one answered last says it within `seconds` (the texts lag behind the
    // windows: a box already gone may still be listed there for a moment).
    bool ShowsAgainWithin(const std::string& phrase, double seconds) {
        const std::string search = "search --onlyvisible --name '^" + kBoxTitle + "$'";
        for (const auto end = Clock::now() + std::chrono::duration<double>(seconds); Clock::now() < end;
             Sleep(100)) {
            const std::string box = NewestWindow(Xdo(search));
            if (!box.empty() && box != answered_ && Shows(phrase)) return true;
        }
        return false;
    }

  private:
    void WhileWaiting() override { Look(); }
    std::vector<std::string> boxes_;
    std::string answered_;
};

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

class ToqFailedWrites : public ::testing::TestWithParam<Language> {};

TEST_P(ToqFailedWrites, AreToldOnceWithTheFileAndTheSystemsReasonAndLoseNothing) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
    XSetErrorHandler(&IgnoreXErrors);
    const Language& lang = GetParam();
    testing_support::TempDir tmp;
    const fs::path home = tmp.Path() / "home", small = home / "Klein", locked = home / "Gesperrt";
    PrivateMounts mounts;
    if (!mounts.Make(small, locked))
        GTEST_SKIP() << "no mount namespace for a small and a read-only file system: "
                     << std::strerror(errno);
    WriteBytes(home / "TOQ.INI", std::string("[Allgemein]\r\nSprache=") + lang.name + "\r\n");
    WriteBytes(home / "Objekte" / "Kufe.mod", kModel);
    // The reasons in the words of the user's language, as far as the machine has them.
    const std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&::freelocale)> user(
        ::newlocale(LC_ALL_MASK, lang.locale, locale_t{}), &::freelocale);
    const std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&::freelocale)> plain(
        ::newlocale(LC_ALL_MASK, "C", locale_t{}), &::freelocale);
    ASSERT_TRUE(plain);
    const auto told = [&](const fs::path& file, int err) {
        std::string line = lang.file;
        line.replace(line.find("%s"), 2, (fs::canonical(file.parent_path()) / file.filename()).string());
        line.replace(line.find("%s"), 2, ::strerror_l(err, user ? user.get() : plain.get()));
        return line;
    };

    Editor ed(tmp.Path(), {"Objekte\\Kufe.mod"},
              {std::string("LANG=") + lang.locale, std::string("LC_ALL=") + lang.locale});
    ASSERT_TRUE(ed.Run().Started()) << "Xvfb or the program did not start";
    const std::string title = std::string(lang.title) + " - Kufe.mod";
    const Window main = ed.WaitWindow("^" + title);
    ASSERT_NE(main, 0u) << "the model file did not open";
    LastStateValues before;
    ASSERT_TRUE(ed.WaitState(before, [](const StateValues& s) { return s.Int("objects") == 1; }))
        << ed.StateText();
    ASSERT_EQ(before.Int("groups"), 2);
    // The model as it was: the editor's own state lines that describe it.
    const auto same = [&](const StateValues& s) {
        for (const char* key : {"points", "groups", "colours", "objects", "title", "modified"})
            if (s.Text(key) != before.Text(key)) return false;
        return true;
    };

    struct Write {
        int command;
        const char* dialog;
        fs::path file;
        int reason;
    };
    const Write writes[] = {
        {32772, lang.saveAs, small / "Modell.mop", ENOSPC},   // Projekt speichern unter...
        {32848, lang.exportTo, locked / "Modell.mod", EROFS}, // .MOD Objekt exportieren...
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.file.string());
        const std::size_t seen = ed.Boxes().size();
        ASSERT_TRUE(ed.Command(w.command));
        if (w.command == 32848) { // a model without a multi-view bitmap is asked its type
            const Window type = ed.WaitWindow(std::string("^") + lang.modelType + "$");
            ASSERT_NE(type, 0u) << "the model type was not asked";
            Sleep(500);
            ed.Keys(type, "Return"); // the type it has
        }
        ASSERT_TRUE(ed.ChooseInDialog(w.dialog, w.file.string())) << "no dialog " << w.dialog;
        const std::string line = told(w.file, w.reason);
        ASSERT_TRUE(ed.Answer(line, 30)) << "not told \"" << line << "\"; boxes:\n"
                                         << (ed.Boxes().empty() ? "" : ed.Boxes().back());
        EXPECT_FALSE(ed.ShowsAgainWithin(line, 3)) << "told again";
        std::string besides;
        for (std::size_t b = seen; b < ed.Boxes().size(); ++b)
            besides += ed.Boxes()[b] + "--\n";
        EXPECT_EQ(ed.Boxes().size(), seen + 1) << "told:\n" << besides;
        const std::string box = ed.Boxes().back();
        EXPECT_EQ(box.find(lang.told), 0u) << box;
        EXPECT_EQ(Count(box, w.file.filename().string()), 1u) << box;
        EXPECT_EQ(box.find('\x02'), std::string::npos) << "cut: " << box;
        EXPECT_TRUE(fs::is_empty(w.file.parent_path())) << "left behind in " << w.file.parent_path();
        LastStateValues after;
        EXPECT_TRUE(ed.WaitState(after, same, 10)) << "the model changed:\n" << ed.StateText();
    }
    EXPECT_FALSE(fs::exists(home / "Undo" / "tmp.mop")) << "the export's copy was left behind";
    ASSERT_TRUE(ed.CloseAndEnd(main, kBoxTitle)) << "the editor did not end";
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ToqFailedWrites, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& i) {
                             return std::string(i.param.name == std::string("deutsch") ? "German"
                                                                                       : "English");
                         });

} // namespace
