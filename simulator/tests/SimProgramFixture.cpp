/*
 * Two X11 helpers for the fixtures: reading where a window sits on the screen and how big it is,
 * and starting openbox. StartWindowManager then polls the root window until openbox sets
 * _NET_SUPPORTING_WM_CHECK.
 */
#include "simulator/tests/SimProgramFixture.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

// Last: Xlib's macros clash with the C++ headers.
#include "platform/ui/tests/ProgramTestSupport.h"

namespace sim_test {

std::array<int, 4> ScreenRect(const std::string& display, const std::string& window) {
    ::Display* d = XOpenDisplay(display.c_str());
    if (!d) return {};
    // Zero-initialised, so a window whose attributes cannot be read gives width and height 0 at
    // position 0,0.
    XWindowAttributes a{};
    int x = 0, y = 0;
    Window child;
    // Translating the window's own 0,0 into root coordinates gives the inner corner, without the
    // frame a window manager adds.
    if (XGetWindowAttributes(d, std::stoul(window), &a))
        XTranslateCoordinates(d, std::stoul(window), DefaultRootWindow(d), 0, 0, &x, &y, &child);
    XCloseDisplay(d);
    return {x, y, a.width, a.height};
}

bool SimProgramFixture::StartWindowManager() {
    fs::create_directories(dir_ / "wmhome");
    wm_ = program_test::Spawn({"/usr/bin/openbox", "--sm-disable"},
                              {"DISPLAY=" + x_.Name(), "HOME=" + (dir_ / "wmhome").string(),
                               "XDG_RUNTIME_DIR=" + (dir_ / "run").string()},
                              (dir_ / "openbox.txt").string());
    if (wm_ <= 0) return false;
    // It stands once it announces itself on the root window.
    ::Display* d = XOpenDisplay(x_.Name().c_str());
    // wm_ is already set here, so TearDown still stops openbox when this returns false.
    if (!d) return false;
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    bool there = false;
    // Up to 300 looks 100 ms apart: about 30 seconds.
    for (int i = 0; i < 300 && !there; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        // A property that is absent comes back with type None, which is 0.
        there = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type, &format,
                                   &n, &after, &data) == Success &&
                type != 0;
        if (data) XFree(data);
        if (!there) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    XCloseDisplay(d);
    return there;
}

} // namespace sim_test
