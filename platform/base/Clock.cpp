/*
 * Supplies the real monotonic clock and a process-wide pointer to the clock in use. CurrentClock,
 * TimeGetTime and CStopwatch all read that pointer, so installing a FakeClock redirects all of
 * them together.
 */
#include "platform/base/Clock.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace platform {

double SteadyClock::Seconds() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::Sleep(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

namespace {
SteadyClock g_steady;
Clock* g_current = &g_steady;
} // namespace

Clock& CurrentClock() {
    return *g_current;
}
void SetCurrentClock(Clock* clock) {
    // Null restores the steady clock, so g_current never becomes null.
    g_current = clock ? clock : &g_steady;
}

std::uint32_t TimeGetTime() {
    const double ms = std::floor(CurrentClock().Seconds() * 1000.0);
    // The value passes through int64 and then uint64 so that narrowing to 32 bits wraps modulo
    // 2^32; the FakeClock's default 1000 s gives 1000000.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(ms)));
}

} // namespace platform
