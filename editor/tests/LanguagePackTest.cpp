// The English pack covers every text the editor has built in, the platform's included.
#include <gtest/gtest.h>

#include <fstream>

#include "editor/CommandResources.h"
#include "editor/EditorResources.h"
#include "platform/ui/PlatformTexts.h"
#include "platform/ui/Resources.h"

namespace {

void CollectCommands(const std::vector<platform::MenuItem>& items, std::vector<int>& out) {
    for (const platform::MenuItem& i : items) {
        if (i.kind == platform::MenuItem::Kind::Command) out.push_back(i.id);
        CollectCommands(i.items, out);
    }
}

platform::LanguagePack EnglishPack() {
    std::ifstream in(std::string(TALVER_SHIPPED_DATA) + "/SPRACHEN.TOQ/english.lng", std::ios::binary);
    EXPECT_TRUE(in) << "no English pack";
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    platform::LanguagePack pack;
    std::string error;
    EXPECT_TRUE(platform::ParseLanguagePack(text, pack, error)) << error;
    return pack;
}

} // namespace

TEST(EditorLanguagePack, EnglishHasEveryBuiltInText) {
    platform::LanguagePack pack = EnglishPack();
    for (int id : BuiltInStringIds())
        EXPECT_TRUE(pack.strings.count(id)) << "string " << id;
    for (int id : CommandStringIds())
        EXPECT_TRUE(pack.strings.count(id)) << "string " << id;
    RegisterEditorResources();
    for (int menu : {128, 136, 137, 138}) {
        std::vector<int> ids;
        CollectCommands(platform::AppResources().Menu(menu).items, ids);
        ASSERT_FALSE(ids.empty());
        for (int id : ids)
            EXPECT_TRUE(pack.menus[menu].count(std::to_string(id))) << "menu " << menu << " item " << id;
    }
    for (int control : {0, 1, 2})
        EXPECT_TRUE(pack.dialogs[100].count(control)) << "dialog 100 control " << control;
    for (int dialog : {138, 142, 143, 165})
        for (int control : {0, 1})
            EXPECT_TRUE(pack.dialogs[dialog].count(control)) << "dialog " << dialog << " control " << control;
    for (int id = platform::ptext::kFirst; id <= platform::ptext::kLast; ++id)
        EXPECT_TRUE(pack.strings.count(id)) << "platform text " << id;
}
