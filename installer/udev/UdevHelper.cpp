// talverhidinst-udev: run as root through pkexec by talverhidinst. It takes no input at all: it writes
// the one udev rule it was built with, has udev reload its rules and re-run them for hidraw devices,
// and waits until udev is done, so the caller can open the interface right after.
#include "installer/InterfaceIds.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Written to a temporary name in the folder and renamed over the rule, so udev never reads half a file
// (it only reads names ending in ".rules").
bool WriteRule(const platform::UdevRuleFile& rule) {
    const std::string folder = platform::kUdevRulesFolder;
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
    std::string tmp = folder + "/." + rule.fileName + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0644) == 0 && WriteAll(fd, rule.text) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(tmp.c_str(), (folder + "/" + rule.fileName).c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

bool RunUdevadm(std::initializer_list<const char*> args) {
    const char* udevadm = nullptr;
    for (const char* p : {"/usr/bin/udevadm", "/bin/udevadm", "/sbin/udevadm", "/usr/sbin/udevadm"})
        if (::access(p, X_OK) == 0) {
            udevadm = p;
            break;
        }
    if (!udevadm) return false;
    std::vector<char*> argv{const_cast<char*>("udevadm")};
    for (const char* a : args)
        argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    char* env[] = {path, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, udevadm, nullptr, nullptr, argv.data(), env) != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char**) {
    if (argc != 1 || ::geteuid() != 0) {
        std::fputs("talverhidinst-udev: run by talverhidinst through pkexec, without arguments\n", stderr);
        return platform::kUdevHelperUsage;
    }
    ::umask(022);
    const platform::UdevRuleFile rule = InterfaceUdevRule();
    if (rule.fileName.empty() || !WriteRule(rule)) return platform::kUdevHelperRuleWrite;
    if (!RunUdevadm({"control", "--reload"}) ||
        !RunUdevadm({"trigger", "--action=change", "--subsystem-match=hidraw"}) ||
        !RunUdevadm({"settle", "--timeout=10"}))
        return platform::kUdevHelperUdevadm;
    return platform::kUdevHelperOk;
}
