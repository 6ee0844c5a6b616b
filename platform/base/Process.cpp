#include "platform/base/Process.h"

#include "platform/base/Paths.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

std::mutex g_mutex;
Launcher g_launcher;

OpenOutcome Outcome(OpenOutcome::Kind kind, int code = 0, std::string detail = {}) {
    OpenOutcome o;
    o.kind = kind;
    o.code = code;
    o.detail = std::move(detail);
    return o;
}

// Reaps `pid` when it ends, so no zombie stays behind, and tells `done` how it ended. Without a thread
// the program still runs (a zombie is left at its end, and nothing is told), so that is no reason to
// report a failed start or to throw.
void Watch(pid_t pid, OpenDone done) {
    try {
        std::thread([pid, done = std::move(done)] {
            int status = 0;
            pid_t r = 0;
            while ((r = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
            }
            if (!done) return;
            if (r == pid && WIFEXITED(status) && WEXITSTATUS(status) != 0)
                done(Outcome(OpenOutcome::Kind::Failed, WEXITSTATUS(status)));
            else if (r == pid && WIFSIGNALED(status))
                done(Outcome(OpenOutcome::Kind::Killed, WTERMSIG(status)));
            else
                done(Outcome(OpenOutcome::Kind::Opened));
        }).detach();
    } catch (const std::system_error&) {
    }
}

// Starts the program; its end goes to `done` (see Watch). A start that fails leaves the system's error
// number in `failure`.
bool Spawn(const std::string& executable, const std::vector<std::string>& arguments, std::string* error,
           OpenDone done = {}, int* failure = nullptr) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own session: the program outlives ours and gets none of our terminal's signals.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    // Nothing of ours but the standard streams: a browser living on would otherwise hold our files,
    // sockets and devices (the sound output) open for as long as it runs.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int rc = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t pid = 0;
    if (rc == 0) rc = posix_spawnp(&pid, executable.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        if (error) *error = "cannot start \"" + executable + "\": " + std::strerror(rc);
        if (failure) *failure = rc;
        return false;
    }
    Watch(pid, std::move(done));
    return true;
}

bool Launch(const std::string& executable, const std::vector<std::string>& arguments, std::string* error,
            OpenDone done = {}, int* failure = nullptr) {
    Launcher launcher;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        launcher = g_launcher;
    }
    if (launcher) {
        const bool started = launcher(executable, arguments);
        if (!started && error) *error = "cannot start \"" + executable + "\"";
        if (started && done) done(Outcome(OpenOutcome::Kind::Opened));
        return started;
    }
    return Spawn(executable, arguments, error, std::move(done), failure);
}

// The desktop's opener with one argument; a start that fails is told at once, with the system's reason
// alone: the program's message, in its language, says what could not be started.
void LaunchOpener(const std::string& argument, OpenDone done) {
    int failure = 0;
    if (!Launch("xdg-open", {argument}, nullptr, done, &failure) && done)
        done(Outcome(OpenOutcome::Kind::NotStarted, failure,
                     failure ? std::strerror(failure) : std::string()));
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    return s.size() >= n && ::strncasecmp(s.c_str(), prefix, n) == 0;
}

} // namespace

bool StartProgram(const std::string& executable, const std::vector<std::string>& arguments,
                  std::string* error) {
    if (executable.empty()) {
        if (error) *error = "no program given";
        return false;
    }
    return Launch(executable, arguments, error);
}

void OpenDocument(const std::string& path, OpenDone done) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::absolute(ResolvePath(path), ec);
    if (ec || !std::filesystem::exists(real, ec)) {
        if (done) done(Outcome(OpenOutcome::Kind::Missing));
        return;
    }
    // An absolute path never starts with '-', so xdg-open cannot take it for an option.
    LaunchOpener(real.string(), std::move(done));
}

bool IsAllowedUrl(const std::string& url) {
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    if (StartsWithNoCase(url, "http://")) return url.size() > 7;
    if (StartsWithNoCase(url, "https://")) return url.size() > 8;
    if (StartsWithNoCase(url, "mailto:")) return url.size() > 7;
    return false;
}

void OpenUrl(const std::string& url, OpenDone done) {
    if (!IsAllowedUrl(url)) {
        if (done) done(Outcome(OpenOutcome::Kind::Refused));
        return;
    }
    LaunchOpener(url, std::move(done));
}

void SetLauncherForTests(Launcher launcher) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_launcher = std::move(launcher);
}

} // namespace platform
