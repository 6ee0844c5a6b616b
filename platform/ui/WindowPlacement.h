#pragma once
// WINDOWPLACEMENT: eleven 32-bit integers as the settings files keep them.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

class QWidget;

namespace platform {

struct WindowPlacement {
    // How the settings files keep it (both programs' "Hauptfenster").
    static constexpr const char* kTextFormat = "%d,%d,%d, %d,%d, %d,%d, %d,%d,%d,%d";
    static constexpr std::int32_t kLength = 44;
    static constexpr std::int32_t kRestoreToMaximized = 2; // flags: WPF_RESTORETOMAXIMIZED
    enum ShowCmd : std::int32_t { Hide = 0, Normal = 1, Minimized = 2, Maximized = 3 };

    std::int32_t length = kLength;
    std::int32_t flags = 0;
    std::int32_t showCmd = Normal;
    std::int32_t minX = -1, minY = -1;
    std::int32_t maxX = -1, maxY = -1;
    // The normal rectangle, frame included, in workspace coordinates (relative to the primary
    // screen's available area, which leaves out panels).
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;

    std::array<std::int32_t, 11> ToInts() const;
    // nullopt unless there are eleven values and the length is 44.
    static std::optional<WindowPlacement> FromInts(std::span<const std::int32_t> values);
};

// "Hauptfenster" as the settings files hold it (kTextFormat); nullopt unless FromInts takes it.
std::optional<WindowPlacement> PlacementFromText(const std::string& text);
// A stored placement as both programs take it for a screen of the given size: a minimised one
// restores as normal, a negative left or top becomes 0, right and bottom stay within the screen.
// nullopt when no rectangle is left (inverted, empty, or beyond the screen's right or bottom edge).
std::optional<WindowPlacement> BoundedToScreen(const WindowPlacement& placement, int screenWidth,
                                               int screenHeight);

WindowPlacement GetWindowPlacement(const QWidget* window);
// Sets the normal rectangle and the state; the window shows so when it is shown (showCmd 0 hides it).
// An empty rectangle is refused (false, nothing changed); one that lies on no screen is moved onto
// the primary screen.
bool SetWindowPlacement(QWidget* window, const WindowPlacement& placement);

// Places a window not shown yet (a dialog) centred over the window of `owner`, or over the primary
// screen without one, moved only as far as it takes to stay on that screen with a frame like the owner's.
void CentreOverOwner(QWidget* window, const QWidget* owner);

} // namespace platform
