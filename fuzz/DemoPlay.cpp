// A demo flight played to its end as "Alle Flüge vorführen" plays it (without the player's window): the
// clock always moves past the next record, so a demo ends after at most as many steps as it has records.
// One that does not (a record time the clock never passes) traps, and so does a played value that is not
// a number between two within the demo's limit.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "FuzzSupport.h"
#include "flight/Recorder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::EnterScratchFolder();
    fuzzsupport::WriteInput("F.DMO", data, size);
    CFlugrecorder rec;
    if (rec.OpenPlayback("F.DMO") != DemoError::None) return 0;
    const long records = static_cast<long>(size / DEMO_RECORD_SIZE);
    const float inf = std::numeric_limits<float>::infinity();
    float clock = rec.firstTime;
    for (long step = 0;; ++step) {
        if (step > records + records / 100 + 8) __builtin_trap(); // one more step at each refill of the ring
        const float next = rec.ring[std::min(rec.recordIndex + 1, rec.recordCount)].v[DemoField::TIME];
        clock = std::max(std::nextafter(clock + 0.02f, inf), std::nextafter(next, inf));
        if (rec.Play(clock, false) == CFlugrecorder::PlayResult::EndOfDemo) break;
        if (!std::isfinite(clock)) __builtin_trap();
        // What the flight takes from the record: numbers between two within the demo's limit.
        for (int f = 1; f < DEMO_RECORD_FIELDS; ++f)
            if (!(std::fabs(rec.playback.v[f]) <= 2 * DEMO_VALUE_LIMIT)) __builtin_trap();
    }
    return 0;
}
