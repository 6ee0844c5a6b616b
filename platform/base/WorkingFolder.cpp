/*
 * Finds the per-user working folder and the shipped data tree from environment variables and the
 * executable's location. EnterWorkingFolder creates the working folder, copies in the shipped
 * files it lacks and changes the process into it. The copy walks the whole shipped tree and never
 * replaces anything already present, so a user's edited files survive every start. A copy failure
 * is still reported, but it does not stop the change of folder.
 */
#include "platform/base/WorkingFolder.h"

#include "platform/base/Paths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {
namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

fs::path HomeFolder() {
    std::string home = Env("HOME");
    // An unset or empty HOME falls back to the password entry, and failing that to /tmp, so a
    // folder is always returned.
    if (home.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    return home.empty() ? fs::path("/tmp") : fs::path(home);
}

} // namespace

fs::path WorkingFolderPath() {
    // Absolute, so that it names the same folder after the program changed into it.
    if (std::string v = Env("TALVER_HOME"); !v.empty()) {
        std::error_code ec;
        fs::path p = fs::absolute(v, ec);
        // When no absolute path can be formed, the variable is used as given.
        return ec ? fs::path(v) : p;
    }
    // XDG says a relative XDG_DATA_HOME is to be ignored.
    if (std::string v = Env("XDG_DATA_HOME"); !v.empty() && v.front() == '/') return fs::path(v) / "talver";
    return HomeFolder() / ".local" / "share" / "talver";
}

fs::path ShippedDataPath() {
    if (std::string v = Env("TALVER_SHARE"); !v.empty()) return fs::path(v);
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Without /proc/self/exe the result is an empty path, which CopyMissingFiles reports as a
    // missing shipped folder.
    if (ec) return {};
    return (exe.parent_path() / ".." / "share" / "talver").lexically_normal();
}

bool CopyMissingFiles(const fs::path& shipped, const fs::path& working, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(shipped, ec)) {
        if (error) *error = "the shipped data folder \"" + shipped.string() + "\" is missing";
        return false;
    }
    bool ok = true;
    // Only the first failure's text goes into *error; later ones only clear ok, and the walk goes
    // on copying what it still can.
    auto fail = [&](const std::string& text) {
        if (ok && error) *error = text;
        ok = false;
    };
    fs::recursive_directory_iterator it(shipped, fs::directory_options::skip_permission_denied, ec), end;
    if (ec) {
        fail("cannot read \"" + shipped.string() + "\": " + ec.message());
        return false;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            fail("cannot read \"" + shipped.string() + "\": " + ec.message());
            break;
        }
        const fs::path rel = it->path().lexically_relative(shipped);
        // The user's copy may differ in case (a case-insensitive world): match as the programs do.
        const fs::path target = ResolvePath((working / rel).string());
        std::error_code sec;
        if (it->is_directory(sec)) {
            // Something already at the target: a folder needs nothing, anything else blocks the
            // folder and its subtree is skipped.
            if (fs::exists(fs::symlink_status(target, sec))) {
                if (!fs::is_directory(target, sec)) {
                    fail(std::string(1, '"').append(target.string()).append("\" is in the way of a folder"));
                    it.disable_recursion_pending();
                }
                continue;
            }
            // create_directories also returns false when the folder exists already, so the second
            // check decides.
            if (!fs::create_directories(target, sec) && !fs::is_directory(target, sec)) {
                fail("cannot create \"" + target.string() + "\": " + sec.message());
                it.disable_recursion_pending();
            }
            continue;
        }
        // Entries that are neither folders nor regular files are skipped.
        if (!it->is_regular_file(sec)) continue;
        if (fs::exists(fs::symlink_status(target, sec))) continue; // never overwrite the user's file
        if (!CopyFileKeepTime(it->path().string(), target.string(), true))
            fail("cannot copy \"" + it->path().string() + "\" to \"" + target.string() + "\"");
    }
    return ok;
}

bool EnterWorkingFolder(std::string* error) {
    const fs::path working = WorkingFolderPath();
    std::error_code ec;
    // Its error is ignored: the is_directory check below decides, which also accepts a folder that
    // already existed.
    fs::create_directories(working, ec);
    if (!fs::is_directory(working, ec)) {
        if (error) *error = "cannot create the working folder \"" + working.string() + "\"";
        return false;
    }
    std::string copyError;
    const bool copied = CopyMissingFiles(ShippedDataPath(), working, &copyError);
    // The change of folder is tried even after a failed copy, so the program still runs in its
    // folder; the copy error is reported afterwards.
    if (::chdir(working.c_str()) != 0) {
        if (error) *error = "cannot change into the working folder \"" + working.string() + "\"";
        return false;
    }
    if (!copied && error) *error = copyError;
    return copied;
}

} // namespace platform
