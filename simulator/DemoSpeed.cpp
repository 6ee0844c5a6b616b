/*
 * Turns the playback control's slider into a speed and the button shown pressed. DemoSlider::Speed
 * snaps the slider only when it moved since the last reading, so a position set by Move or Click
 * takes effect at the next reading. Click asks DemoButtonTarget for a position based on the last
 * snapped position.
 */
#include "simulator/DemoSpeed.h"

#include <algorithm>
#include <cmath>

// Positions 22 to 24 snap to 23 (Play), and -24 to -22 snap to -23. Position 40 shows FastForward
// unchanged, and 30 stays 30 with no button pressed.
DemoSnap SnapDemoSlider(int a) {
    if (a == 0) return {0, DemoButton::Pause};
    if (a >= 22 && a <= 24) return {23, DemoButton::Play};
    if (a >= 35) return {a, DemoButton::FastForward};
    if (a >= -24 && a <= -22) return {-23, DemoButton::ReversePlay};
    if (a <= -35) return {a, DemoButton::FastRewind};
    return {a, DemoButton::None};
}

int DemoSpeedOf(int a) {
    if (a >= -24 && a <= 24) return a;
    // For 50: 25 raised to the power 1.6 is about 172.5, which is cut to 172, giving 197.
    if (a >= 25) return 25 + static_cast<int>(std::pow(static_cast<double>(a - 25), 1.6));
    return -25 - static_cast<int>(std::pow(static_cast<double>(-a - 25), 1.6));
}

int DemoButtonTarget(DemoButton button, int last) {
    switch (button) {
    case DemoButton::Play:
        // A button set the slider only when the last position lies outside that button's range.
        // Otherwise kDemoKeep leaves the slider where it is.
        return (last < 22 || last > 24) ? 23 : kDemoKeep;
    case DemoButton::FastForward:
        return last > 34 ? kDemoKeep : 45;
    case DemoButton::FastRewind:
        return last < -34 ? kDemoKeep : -45;
    case DemoButton::Pause:
        return last != 0 ? 0 : kDemoKeep;
    case DemoButton::ReversePlay:
        return (last < -24 || last > -22) ? -23 : kDemoKeep;
    case DemoButton::None:
        break;
    }
    return kDemoKeep;
}

void DemoSlider::Move(int position) {
    slider_ = std::clamp(position, kDemoSliderMin, kDemoSliderMax);
}

void DemoSlider::Click(DemoButton button) {
    const int target = DemoButtonTarget(button, last_);
    if (target != kDemoKeep) Move(target);
}

int DemoSlider::Speed() {
    // Snapping and the pressed button are updated only when the slider moved since the last
    // reading.
    if (slider_ != last_) {
        const DemoSnap snap = SnapDemoSlider(slider_);
        slider_ = snap.position;
        last_ = snap.position;
        pressed_ = snap.pressed;
    }
    return DemoSpeedOf(slider_);
}
