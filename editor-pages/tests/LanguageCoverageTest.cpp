// The English pack covers every text of the editor: the strings, menus and dialog texts of the
// shell and of every model page, with the same format fields as the German text.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "editor-pages/ModPage.h"
#include "editor/EditorResources.h"
#include "editor/ModelSheet.h"
#include "modeldata/EditorProject.h"
#include "platform/ui/Resources.h"
#include "platform/ui/tests/TextIdScan.h"

namespace {

// The printf fields of a text in order ("%d", "%s", "%3.1f", ...); "%%" is no field.
std::vector<std::string> FormatFields(const std::string& text) {
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < text.size() && std::string("0123456789.-+ #l").find(text[end]) != std::string::npos)
            ++end;
        if (end < text.size()) fields.push_back(text.substr(i, end - i + 1));
        i = end;
    }
    return fields;
}

// Command ids as "<id>" and popups as "P<pos>[.<pos>...]", the keys of a pack's menu section.
void MenuKeys(const std::vector<platform::MenuItem>& items, const std::string& path,
              std::vector<std::string>& out) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const platform::MenuItem& item = items[i];
        const std::string here = path.empty() ? "P" + std::to_string(i) : path + "." + std::to_string(i);
        // An item without text (a context menu's outer popup) has nothing to translate.
        if (item.kind == platform::MenuItem::Kind::Command && !item.text.empty())
            out.push_back(std::to_string(item.id));
        if (item.kind == platform::MenuItem::Kind::Popup) {
            if (!item.text.empty()) out.push_back(here);
            MenuKeys(item.items, here, out);
        }
    }
}

platform::LanguagePack ReadEnglish() {
    platform::LanguagePack pack;
    std::ifstream in(std::string(TALVER_SHIPPED_DATA) + "/SPRACHEN.TOQ/english.lng", std::ios::binary);
    EXPECT_TRUE(in) << "no English pack";
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::string error;
    EXPECT_TRUE(platform::ParseLanguagePack(text, pack, error)) << error;
    return pack;
}

} // namespace

TEST(EditorLanguageCoverage, EnglishHasEveryTextOfTheEditorAndItsPages) {
    // Every page registers its texts when it is made: the sheet makes them all.
    ClearModel(model);
    EditorProject project;
    CModPage::SetProject(&project);
    { CModData sheet(nullptr); }
    CModPage::SetProject(nullptr);
    const platform::LanguagePack pack = ReadEnglish();
    const platform::ResourceRegistry& res = platform::AppResources();
    const std::vector<int> ids = res.StringIds();
    ASSERT_TRUE(std::find(ids.begin(), ids.end(), 61394) != ids.end())
        << "the pages' texts are not registered";
    for (int id : ids) {
        auto it = pack.strings.find(id);
        if (it == pack.strings.end()) {
            ADD_FAILURE() << "string " << id << " \"" << res.String(id) << "\" has no English text";
            continue;
        }
        EXPECT_EQ(FormatFields(it->second), FormatFields(res.String(id))) << "string " << id;
    }
    for (const auto& [dialog, control] : res.DialogTextIds()) {
        auto d = pack.dialogs.find(dialog);
        EXPECT_TRUE(d != pack.dialogs.end() && d->second.count(control))
            << "dialog " << dialog << " control " << control << " \"" << res.DialogText(dialog, control)
            << "\" has no English text";
    }
    for (int menu : res.MenuIds()) {
        std::vector<std::string> keys;
        MenuKeys(res.Menu(menu).items, "", keys);
        for (const std::string& key : keys) {
            auto m = pack.menus.find(menu);
            EXPECT_TRUE(m != pack.menus.end() && m->second.count(key)) << "menu " << menu << " item " << key;
        }
    }
}

// The model operations pass their messages' German texts; a language pack translates a message only
// when that text is the built-in one of its id.
TEST(EditorLanguageCoverage, ThePagesMessagesAreTheBuiltInTexts) {
    for (int id : {61346, 61347, 61363, 61365, 61367, 61373, 61392})
        EXPECT_FALSE(BuiltInString(id).empty()) << id;
    EXPECT_EQ(BuiltInString(61373), "Es können keine weiteren Objekte eingefügt werden.");
}

// What the code asks for by id, in the editor, its pages and the model operations: an entry in the
// pack for each, and no message shown from a text written into the call.
TEST(EditorLanguageCoverage, EveryTextIdTheCodeUsesHasItsTexts) {
    RegisterEditorResources();
    ClearModel(model);
    EditorProject project;
    CModPage::SetProject(&project);
    { CModData sheet(nullptr); }
    CModPage::SetProject(nullptr);
    const platform::LanguagePack pack = ReadEnglish();
    {
        std::ifstream in(std::string(TALVER_SHIPPED_DATA) + "/SPRACHEN.TOQ/english.lng", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(program_test::DuplicateKeys(text), std::vector<std::string>{})
            << "given twice: the first counts";
    }
    const program_test::TextIdScan scan = program_test::ScanTextIds(
        TALVER_SOURCE_DIR, {"editor", "editor-pages", "modeldata"},
        {"Message", "ModelText", "FormatModelText", "ViewText", "LoadString", "String", "Text", "PageText",
         "FormatId", "PushId", "PushMergedId", "Commit", "CommitMerged", "further", "TextWithNumber"},
        {"Message"});
    ASSERT_GT(scan.ids.size(), 100u);
    std::string missing;
    for (const program_test::TextIdUse& use : scan.ids)
        if (!pack.strings.count(use.id)) missing += std::to_string(use.id) + " (" + use.where + ")\n";
    EXPECT_EQ(missing, "") << "ids without an English text";
    // Texts asked for by id alone (undo step names, page texts) need their German text built in; the
    // model operations give theirs beside the id.
    platform::AppResources().UseBuiltIn();
    std::string noGerman;
    for (const program_test::TextIdUse& use : scan.ids)
        if (use.call != "ModelText" && use.call != "FormatModelText" && use.call != "ViewText" &&
            use.call != "Message" && use.call != "further" && platform::AppResources().String(use.id).empty())
            noGerman += std::to_string(use.id) + " (" + use.where + ")\n";
    EXPECT_EQ(noGerman, "") << "ids without a German text";
    std::string unresolved, literal;
    for (const std::string& u : scan.unresolved)
        unresolved += u + "\n";
    for (const std::string& l : scan.literalMessages)
        literal += l + "\n";
    EXPECT_EQ(unresolved, "") << "ids the scan cannot name";
    EXPECT_EQ(literal, "") << "messages with a text of their own instead of an id's";
    std::string widgets;
    for (const std::string& l :
         program_test::LiteralWidgetTexts(TALVER_SOURCE_DIR, {"editor", "editor-pages", "modeldata"})) {
        // The photogrammetry menus' stand-ins, for when their menu resources are missing.
        if (l.rfind("editor/Photogrammetry.cpp:", 0) == 0 &&
            (l.find("\"Ansicht definieren\"") != std::string::npos ||
             l.find("\"Isolinie einf") != std::string::npos))
            continue;
        widgets += l + "\n";
    }
    EXPECT_EQ(widgets, "") << "texts given to widgets as written, in one language only";
}
