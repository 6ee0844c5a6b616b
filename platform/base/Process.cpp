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

// How long an opener may take to say it found no program: the desktop's openers hand the document on
// and end at once; one still running after this has started the program in its own place.
constexpr int kOpenerAnswerMs = 3000;

// The exit status of `pid` if it ends within `ms`; -1 while it still runs (it is reaped later).
int ExitWithin(pid_t pid, int ms) {
    for (int waited = 0;; waited += 20) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        if (r < 0 && errno != EINTR) return -1;
        if (waited >= ms) return -1;
        ::usleep(20000);
    }
}

void ReapLater(pid_t pid) {
    // Reap it when it ends so no zombie stays behind. Without a thread the program still runs
    // (a zombie is left at its end), so that is no reason to report a failed start or to throw.
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
    }
}

// `answerMs` > 0: waits that long for a failure the program reports by its exit status.
bool Spawn(const std::string& executable, const std::vector<std::string>& arguments, std::string* error,
           int answerMs = 0) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own session: the program outlives ours and gets none of our terminal's signals.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, executable.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        if (error) *error = "cannot start \"" + executable + "\": " + std::strerror(rc);
        return false;
    }
    if (answerMs > 0) {
        const int code = ExitWithin(pid, answerMs);
        if (code > 0) {
            if (error) *error = "\"" + executable + "\" failed with exit status " + std::to_string(code);
            return false;
        }
        if (code == 0) return true;
    }
    ReapLater(pid);
    return true;
}

bool Launch(const std::string& executable, const std::vector<std::string>& arguments, std::string* error,
            int answerMs = 0) {
    Launcher launcher;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        launcher = g_launcher;
    }
    if (launcher) {
        if (launcher(executable, arguments)) return true;
        if (error) *error = "cannot start \"" + executable + "\"";
        return false;
    }
    return Spawn(executable, arguments, error, answerMs);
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

bool OpenDocument(const std::string& path, std::string* error) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::absolute(ResolvePath(path), ec);
    if (ec || !std::filesystem::exists(real, ec)) {
        if (error) *error = "\"" + path + "\" does not exist";
        return false;
    }
    // An absolute path never starts with '-', so xdg-open cannot take it for an option.
    return Launch("xdg-open", {real.string()}, error, kOpenerAnswerMs);
}

bool IsAllowedUrl(const std::string& url) {
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    if (StartsWithNoCase(url, "http://")) return url.size() > 7;
    if (StartsWithNoCase(url, "https://")) return url.size() > 8;
    if (StartsWithNoCase(url, "mailto:")) return url.size() > 7;
    return false;
}

bool OpenUrl(const std::string& url, std::string* error) {
    if (!IsAllowedUrl(url)) {
        if (error) *error = "only http, https and mailto links are opened: \"" + url + "\"";
        return false;
    }
    return Launch("xdg-open", {url}, error, kOpenerAnswerMs);
}

void SetLauncherForTests(Launcher launcher) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_launcher = std::move(launcher);
}

} // namespace platform
