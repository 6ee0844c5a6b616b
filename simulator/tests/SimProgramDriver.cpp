#include "simulator/tests/SimProgramDriver.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <regex.h>
#include <sys/wait.h>

// Last: Xlib's macros clash with the C++ headers.
#include "platform/ui/tests/ProgramTestSupport.h"

namespace sim_test {

using namespace std::chrono_literals;

XServer::XServer(const std::string& screen) : server_(std::make_unique<program_test::Xvfb>(screen)) {}
XServer::~XServer() {
    if (display_) XCloseDisplay(display_);
}

bool XServer::Ok() const {
    return !server_->Display().empty();
}

const std::string& XServer::Name() const {
    return server_->Display();
}

std::string XServer::Xdo(const std::string& args) const {
    return program_test::Xdotool(Name(), args);
}

namespace {

// The window's names as xdotool may read them: _NET_WM_NAME and WM_NAME.
bool NameMatches(Display* d, Window w, const regex_t& re) {
    if (regexec(&re, program_test::WindowName(d, w).c_str(), 0, nullptr, 0) == 0) return true;
    char* name = nullptr;
    const bool match = XFetchName(d, w, &name) && name && regexec(&re, name, 0, nullptr, 0) == 0;
    if (name) XFree(name);
    return match;
}

// Depth first under `w`; a window that is not viewable has no viewable child.
bool AnyViewableNamed(Display* d, Window w, const regex_t& re) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return false;
    bool found = false;
    for (unsigned i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        found = NameMatches(d, children[i], re) || AnyViewableNamed(d, children[i], re);
    }
    if (children) XFree(children);
    return found;
}

} // namespace

bool XServer::AnyNamed(const std::string& nameRegex) const {
    if (!display_) {
        XSetErrorHandler(&program_test::IgnoreXErrors); // windows come and go while the tree is walked
        display_ = XOpenDisplay(Name().c_str());
        if (!display_) return true; // no view of our own: xdotool decides
    }
    regex_t re;
    if (regcomp(&re, nameRegex.c_str(), REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0) return true;
    const bool found = AnyViewableNamed(display_, DefaultRootWindow(display_), re);
    regfree(&re);
    return found;
}

std::string XServer::WaitWindow(const std::string& nameRegex, std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
        // xdotool has the last word on which window it is; it is asked only when one may be there.
        auto& last = searched_[nameRegex];
        const auto now = std::chrono::steady_clock::now();
        if (now - last >= 1s || AnyNamed(nameRegex)) {
            last = now;
            std::istringstream ids(Xdo("search --onlyvisible --name '" + nameRegex + "'"));
            std::string id;
            if (ids >> id) return id;
        }
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < end);
    return {};
}

void XServer::Key(const std::string& window, const std::string& keys) const {
    // One xdotool run: the focus, a moment for the window to take it, the keys.
    Xdo("windowfocus --sync " + window + " sleep 0.1 key " + keys);
}

int XServer::Popups() const {
    XSetErrorHandler(&program_test::IgnoreXErrors);
    ::Display* d = XOpenDisplay(Name().c_str());
    if (!d) return 0;
    const int popups = program_test::ViewablePopups(d);
    XCloseDisplay(d);
    return popups;
}

bool XServer::WaitPopup(int before, std::chrono::milliseconds timeout) const {
    XSetErrorHandler(&program_test::IgnoreXErrors);
    ::Display* d = XOpenDisplay(Name().c_str());
    if (!d) return false;
    const auto end = std::chrono::steady_clock::now() + timeout;
    bool shown = false;
    while (!(shown = program_test::ViewablePopups(d) > before) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    XCloseDisplay(d);
    return shown;
}

QImage XServer::Grab(const std::string& window) const {
    XSetErrorHandler(&program_test::IgnoreXErrors);
    ::Display* d = XOpenDisplay(Name().c_str());
    if (!d) return {};
    QImage image;
    try {
        image = program_test::Grab(d, static_cast<Window>(std::stoul(window)));
    } catch (...) {
    }
    XCloseDisplay(d);
    return image;
}

bool Settle(const std::string& display, const fs::path& state, std::chrono::milliseconds fallback, pid_t pid,
            std::chrono::milliseconds ceiling) {
    // One count for every program: each echoes the value it reads, and a value is never set twice.
    static long count = 0;
    ::Display* d = ReadState(state).count("settle") ? XOpenDisplay(display.c_str()) : nullptr;
    if (!d) {
        std::this_thread::sleep_for(fallback);
        return false;
    }
    const long value = ++count;
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_TALVER_E2E_SETTLE", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    XSync(d, False);
    XCloseDisplay(d);
    const auto end = std::chrono::steady_clock::now() + ceiling;
    do {
        if (ReadState(state)["settle"] >= value) return true;
        // Ended: left for its parent to reap, or reaped already.
        siginfo_t info{};
        if (pid > 0) {
            const int seen = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
            if ((seen == 0 && info.si_pid == pid) || (seen != 0 && errno == ECHILD)) return false;
        }
        std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

ProgramState ReadState(const fs::path& file) {
    return ReadProgramState(file);
}

void WriteSticks(const fs::path& file, bool on, const std::vector<int>& microseconds) {
    const fs::path tmp = file.string() + ".tmp";
    {
        std::ofstream out(tmp);
        out << (on ? "on" : "off");
        for (int v : microseconds)
            out << ' ' << v;
        out << '\n';
    }
    fs::rename(tmp, file);
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool MarkAssignedAndCalibrated(const fs::path& ini) {
    std::string text = ReadFile(ini);
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{{"Funktion_00", "0,0"},
                                                                                     {"Funktion_01", "1,0"},
                                                                                     {"Funktion_02", "2,0"},
                                                                                     {"Funktion_03", "3,0"},
                                                                                     {"Kalibriert", "1"}}) {
        const std::size_t at = text.find(key + "=");
        if (at == std::string::npos) return false;
        text.replace(at, text.find('\r', at) - at, key + "=" + value);
    }
    std::ofstream(ini, std::ios::binary) << text;
    return true;
}

pid_t StartSimulator(const std::string& program, const XServer& x, const fs::path& dir, const fs::path& home,
                     const std::vector<std::string>& extraEnv) {
    std::error_code ec;
    fs::remove(dir / "state", ec);
    fs::remove(dir / "texts", ec);
    fs::create_directories(dir / "run", ec);
    fs::permissions(dir / "run", fs::perms::owner_all, ec);
    std::vector<std::string> env = {
        "DISPLAY=" + x.Name(), "QT_QPA_PLATFORM=xcb", "TALVER_HOME=" + home.string(),
        "TALVER_SHARE=" TALVER_BUILT_DATA, "XDG_RUNTIME_DIR=" + (dir / "run").string(),
        "TALVER_E2E_STICKS=" + (dir / "sticks").string(), "TALVER_E2E_STATE=" + (dir / "state").string(),
        "TALVER_E2E_TEXTS=" + (dir / "texts").string(),
        // A German user: without a "Sprache" setting the start speaks German.
        "LANG=de_DE.UTF-8", "LC_ALL=", "LC_MESSAGES=", "ASAN_OPTIONS=detect_leaks=0"};
    for (const std::string& x : extraEnv) { // an extra entry replaces the default of its key
        const std::string key = x.substr(0, x.find('=') + 1);
        env.erase(std::remove_if(env.begin(), env.end(),
                                 [&](const std::string& e) { return e.compare(0, key.size(), key) == 0; }),
                  env.end());
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return program_test::Spawn({program}, env, (dir / "output.txt").string());
}

namespace {

// The windows the program's text probe last wrote: caption, class and texts, in its order.
struct ShownWindow {
    std::string caption, kind, texts;
};

std::vector<ShownWindow> ShownWindows(const fs::path& texts) {
    std::vector<ShownWindow> shown;
    std::istringstream lines(ReadFile(texts));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string caption = line.substr(0, tab), text = line.substr(tab + 1);
        if (!text.empty() && text[0] == '\x01')
            shown.push_back({caption, text.substr(1), {}});
        else if (!shown.empty() && shown.back().caption == caption)
            shown.back().texts += text + "\n";
    }
    return shown;
}

std::vector<std::string> VisibleWindows(const XServer& x, const std::string& nameRegex) {
    std::istringstream ids(x.Xdo("search --onlyvisible --name '" + nameRegex + "'"));
    std::vector<std::string> out;
    for (std::string id; ids >> id;)
        out.push_back(id);
    return out;
}

// When the probe's file was last written; the oldest time there is when it is missing.
fs::file_time_type WrittenAt(const fs::path& file) {
    std::error_code ec;
    const auto at = fs::last_write_time(file, ec);
    return ec ? fs::file_time_type::min() : at;
}

// Per probe file, when the listing the last answer was read from was written: that listing (or an older
// one) may still show the answered window, and another window of its caption would be taken for it. A
// listing written later is new: the probe writes only when what is shown changes. (The time the answered
// window was seen gone would hide a window the program opened in its place before the test looked.)
std::map<std::string, fs::file_time_type>& AnsweredListing() {
    static std::map<std::string, fs::file_time_type> gone;
    return gone;
}

// Presses `key` in the one window the probe shows as `caption` when `wanted` accepts what it shows;
// the window's texts, "" when nothing was answered. The window is looked up only after the probe showed
// it, and only when it is the one window of that caption: a self-closing window titled alike (the tile
// cutting, the calibration's progress) would pass the key on to whatever comes after it, unread.
std::string AnswerShown(const XServer& x, const fs::path& texts, const std::string& caption,
                        const std::function<bool(const ShownWindow&)>& wanted, const std::string& key) {
    const fs::file_time_type listed = WrittenAt(texts);
    const auto last = AnsweredListing().find(texts.string());
    if (last != AnsweredListing().end() && listed <= last->second) return {};
    const std::vector<ShownWindow> shown = ShownWindows(texts);
    if (WrittenAt(texts) != listed) return {}; // written again while read: the next look reads it whole
    const ShownWindow* match = nullptr;
    int alike = 0;
    for (const ShownWindow& w : shown)
        if (w.caption == caption) {
            ++alike;
            match = &w;
        }
    if (alike != 1 || !wanted(*match)) return {};
    const std::vector<std::string> ids = VisibleWindows(x, "^" + caption + "$");
    if (ids.size() != 1) return {};
    const std::string answered = match->texts.empty() ? "\n" : match->texts;
    x.Key(ids.front(), key);
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end && VisibleWindows(x, "^" + caption + "$") == ids)
        std::this_thread::sleep_for(50ms);
    AnsweredListing()[texts.string()] = listed;
    return answered;
}

} // namespace

std::string AnswerStartQuestions(const XServer& x, const fs::path& texts, bool notice) {
    std::string message;
    if (notice && !texts.empty())
        message = AnswerShown(
            x, texts, "TALVER", [](const ShownWindow& w) { return w.kind == "QMessageBox"; }, "Return");
    // The question before the calibration, not its progress, which bears the same caption. A program
    // without the probe has it answered by its caption alone.
    if (texts.empty()) {
        const std::string box = x.WaitWindow("^Nullstellung kalibrieren$", 0ms);
        if (!box.empty()) x.Key(box, "Return");
    } else {
        AnswerShown(
            x, texts, "Nullstellung kalibrieren",
            [](const ShownWindow& w) { return w.texts.find("Mittelstellung") != std::string::npos; },
            "Return");
    }
    for (const char* title : {"^Ergebnis der Kalibrierung$", "^Kanalzuordnung einstellen$"}) {
        const std::string box = x.WaitWindow(title, 0ms);
        if (!box.empty()) x.Key(box, "Escape");
    }
    return message;
}

int ShippedPanoramaTiles(const fs::path& home) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(home / "UMWELT" / "Wlp" / "Modellflugplatz", ec)) {
        std::string n = e.path().filename().string();
        std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
        if (e.is_regular_file(ec) && e.file_size(ec) > 128) names.insert(n);
    }
    for (int count : {2, 3, 4, 8}) {
        bool all = true;
        for (int i = 0; i < count && all; ++i)
            all = names.count("~modellflugplatz_" + std::to_string(count) + char('a' + i) + ".dds") != 0;
        if (all) return count;
    }
    return 0;
}

int WaitExitCode(pid_t pid, double seconds) {
    int status = 0;
    if (program_test::WaitExit(pid, status, seconds)) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    program_test::KillGroup(pid);
    return -1;
}

int CloseByMenu(const XServer& x, pid_t pid, const std::string& mainWindow, const fs::path& sticks) {
    // With the box's transmitter on, the close first asks to switch it off.
    WriteSticks(sticks, false, {1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500});
    for (int attempt = 0; attempt < 3 && !mainWindow.empty(); ++attempt) {
        const int popups = x.Popups();
        x.Key(mainWindow, "alt+d");
        // The menu takes its letter once it shows.
        x.WaitPopup(popups, 10s);
        x.Xdo("key b");
        int status = 0;
        if (program_test::WaitExit(pid, status, 10)) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }
    return WaitExitCode(pid, 1);
}

} // namespace sim_test
