#pragma once
// Time: an injectable clock so that tests never sleep, and the stopwatch on it.
#include <cstdint>

namespace platform {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual double Seconds() const = 0;          // monotonic
    virtual void Sleep(double seconds) = 0;      // a fake advances its time instead
};

class SteadyClock final : public Clock {
  public:
    double Seconds() const override;
    void Sleep(double seconds) override;
};

class FakeClock final : public Clock {
  public:
    double Seconds() const override { return now_; }
    void Sleep(double seconds) override { if (seconds > 0) now_ += seconds; }
    void Advance(double seconds) { now_ += seconds; }
    void Set(double seconds) { now_ = seconds; }

  private:
    double now_ = 1000.0;
};

// The clock the programs use; a test installs a FakeClock (nullptr restores the steady clock).
Clock& CurrentClock();
void SetCurrentClock(Clock* clock);
// timeGetTime(): milliseconds on the current clock, wrapping at 2^32.
std::uint32_t TimeGetTime();

class CStopwatch {
  public:
    CStopwatch() { Start(); }
    void Start() { start_ = CurrentClock().Seconds(); }
    double Elapsed() const { return CurrentClock().Seconds() - start_; }   // seconds
    double Restart() { double e = Elapsed(); Start(); return e; }

  private:
    double start_ = 0;
};

} // namespace platform
