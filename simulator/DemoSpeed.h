#pragma once
// The playback control's slider: positions -50 .. 50, 23 normal speed forwards, 0 paused; the
// speed it gives and the button shown pressed for a position.
enum class DemoButton { None, Pause, Play, FastForward, ReversePlay, FastRewind };

constexpr int kDemoSliderMin = -50, kDemoSliderMax = 50, kDemoNormal = 23;

struct DemoSnap {
    int position; // the slider's position after snapping
    DemoButton pressed;
};
DemoSnap SnapDemoSlider(int position);
// The playback speed of a (snapped) position: linear within -24 .. 24, beyond that growing with the
// power 1.6 (50 gives 197).
int DemoSpeedOf(int position);

// A button click: the new slider position, or nothing (-1000) when the button only shows itself
// pressed again.
constexpr int kDemoKeep = -1000;
int DemoButtonTarget(DemoButton button, int lastPosition);

// The slider state the dialog keeps between speed readings.
class DemoSlider {
  public:
    void Reset(int position) {
        slider_ = position, last_ = position, pressed_ = SnapDemoSlider(position).pressed;
    }
    void Move(int position); // the user dragged or a button set the slider
    void Click(DemoButton button);
    // One speed reading: snaps the slider when it moved and gives the speed.
    int Speed();
    int Position() const { return slider_; }
    int LastPosition() const { return last_; }
    DemoButton Pressed() const { return pressed_; }

  private:
    int slider_ = kDemoNormal;
    int last_ = kDemoNormal;
    DemoButton pressed_ = DemoButton::Play;
};
