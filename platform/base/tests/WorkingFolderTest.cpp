/*
 * Tests the working-folder functions: where the folder lies for each mix of environment variables,
 * how CopyMissingFiles fills a folder from a shipped one without overwriting anything, and that
 * EnterWorkingFolder creates, fills and enters the folder. EnvVar changes one variable for a scope
 * and restores it afterwards, so the cases do not leak into each other or into other tests.
 * TempDir gives each test its own folder and makes it current while the test runs.
 */
#include "platform/base/WorkingFolder.h"

#include "TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace platform;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {
// Sets an environment variable for a scope (nullptr unsets it).
class EnvVar {
  public:
    // The previous value is saved before the change so the destructor can restore it; a variable
    // that was unset leaves old_ empty and is unset again later.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Locals are destroyed in reverse order, so with several EnvVar in one scope the last one made
    // is restored first.
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    // Only the pointer is kept, not a copy, so the name must outlive the object; every name in
    // this file is a string literal.
    const char* name_;
    std::optional<std::string> old_;
};
} // namespace

// Expected precedence: TALVER_HOME is used as it stands; without it, XDG_DATA_HOME plus "talver";
// an empty TALVER_HOME counts as unset, so with XDG_DATA_HOME also unset it falls to HOME plus
// ".local/share/talver".
TEST(WorkingFolder, LocationFromTheEnvironment) {
    {
        EnvVar a("TALVER_HOME", "/x/home"), b("XDG_DATA_HOME", "/x/xdg");
        EXPECT_EQ(WorkingFolderPath(), fs::path("/x/home"));
    }
    {
        EnvVar a("TALVER_HOME", nullptr), b("XDG_DATA_HOME", "/x/xdg");
        EXPECT_EQ(WorkingFolderPath(), fs::path("/x/xdg/talver"));
    }
    {
        EnvVar a("TALVER_HOME", ""), b("XDG_DATA_HOME", nullptr), c("HOME", "/x/user");
        EXPECT_EQ(WorkingFolderPath(), fs::path("/x/user/.local/share/talver"));
    }
    {
        // TempDir makes its folder current, so the relative value "rel" is expected to resolve
        // against that folder.
        TempDir dir;
        EnvVar a("TALVER_HOME", "rel");
        EXPECT_EQ(WorkingFolderPath(), dir.Path() / "rel");
    }
    {
        EnvVar a("TALVER_SHARE", "/x/share");
        EXPECT_EQ(ShippedDataPath(), fs::path("/x/share"));
    }
    // With TALVER_SHARE unset, only the last two components, "share" then "talver", are fixed; the
    // prefix is not checked.
    EnvVar a("TALVER_SHARE", nullptr);
    EXPECT_EQ(ShippedDataPath().filename(), "talver");
    EXPECT_EQ(ShippedDataPath().parent_path().filename(), "share");
}

TEST(WorkingFolder, CopiesMissingFilesAndNeverOverwrites) {
    TempDir dir;
    dir.Write("share/Talver.ini", "[Shipped]\r\n");
    dir.Write("share/HELI/Trainer.mod", "shipped model");
    dir.Write("share/HELI/New.mod", "new model");
    dir.Write("share/Szenerie/Wiese.sce", "scenery");
    dir.Write("home/talver.ini", "[Mine]\r\n");         // the user's, differs only in case
    dir.Write("home/heli/Trainer.mod", "edited model"); // the user's, in a folder of other case
    // Backdating the source by two days lets the check below tell a copied timestamp from one set
    // at copy time.
    fs::last_write_time(dir.Path() / "share/Szenerie/Wiese.sce",
                        fs::file_time_type::clock::now() - std::chrono::hours(48));

    std::string error;
    ASSERT_TRUE(CopyMissingFiles(dir.Path() / "share", dir.Path() / "home", &error)) << error;
    EXPECT_EQ(dir.Read("home/talver.ini"), "[Mine]\r\n");
    // Names match without regard to case: the user's talver.ini stands for Talver.ini, so no
    // second file appears.
    EXPECT_FALSE(fs::exists(dir.Path() / "home/Talver.ini"));
    EXPECT_EQ(dir.Read("home/heli/Trainer.mod"), "edited model");
    EXPECT_EQ(dir.Read("home/heli/New.mod"), "new model");
    // A new file goes into the user's existing heli folder rather than into a new HELI folder.
    EXPECT_FALSE(fs::exists(dir.Path() / "home/HELI"));
    EXPECT_EQ(dir.Read("home/Szenerie/Wiese.sce"), "scenery");
    EXPECT_EQ(fs::last_write_time(dir.Path() / "home/Szenerie/Wiese.sce"),
              fs::last_write_time(dir.Path() / "share/Szenerie/Wiese.sce"));

    // A second run changes nothing.
    dir.Write("home/Szenerie/Wiese.sce", "user edit");
    // The file now exists in home, so it is kept even though it differs from the shipped one.
    ASSERT_TRUE(CopyMissingFiles(dir.Path() / "share", dir.Path() / "home", &error)) << error;
    EXPECT_EQ(dir.Read("home/Szenerie/Wiese.sce"), "user edit");
}

TEST(WorkingFolder, ProblemsAreReportedAndTheRestIsStillCopied) {
    TempDir dir;
    dir.Write("share/Blocked/a.txt", "a");
    dir.Write("share/b.txt", "b");
    // A file named "blocked" sits where the folder Blocked would go, so that subtree cannot be
    // copied.
    dir.Write("home/blocked", "a file where a folder should be");
    std::string error;
    // The run reports failure and names the blocker, yet leaves the blocking file alone and still
    // copies b.txt.
    EXPECT_FALSE(CopyMissingFiles(dir.Path() / "share", dir.Path() / "home", &error));
    EXPECT_NE(error.find("blocked"), std::string::npos) << error;
    EXPECT_EQ(dir.Read("home/blocked"), "a file where a folder should be");
    EXPECT_EQ(dir.Read("home/b.txt"), "b");

    error.clear();
    // A missing source folder is a failure with a message.
    EXPECT_FALSE(CopyMissingFiles(dir.Path() / "nothere", dir.Path() / "home", &error));
    EXPECT_FALSE(error.empty());
}

// The home path is two levels that do not exist yet. TempDir's destructor restores the old current
// folder after EnterWorkingFolder has changed it.
TEST(WorkingFolder, EnterCreatesFillsAndChangesIntoIt) {
    TempDir dir;
    dir.Write("share/Talver.ini", "x");
    const std::string home = (dir.Path() / "new" / "home").string();
    EnvVar a("TALVER_HOME", home.c_str()), b("TALVER_SHARE", (dir.Path() / "share").c_str());
    std::string error;
    ASSERT_TRUE(EnterWorkingFolder(&error)) << error;
    EXPECT_EQ(fs::current_path(), fs::path(home));
    EXPECT_TRUE(fs::exists("Talver.ini"));
}
