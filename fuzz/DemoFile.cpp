// The demo flight reader on a file of arbitrary bytes: the header check, then playback forwards past
// the end and backwards to the start through the record ring.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "flight/Recorder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::EnterScratchFolder();
    fuzzsupport::WriteInput("F.DMO", data, size);
    CFlugrecorder rec;
    if (rec.OpenPlayback("F.DMO") != DemoError::None) return 0;
    float clock = rec.firstTime;
    for (int i = 0; i < 4000; ++i) {
        if (rec.Play(clock, true) == CFlugrecorder::PlayResult::EndOfDemo) break;
        clock += 0.05f;
    }
    for (int i = 0; i < 4000; ++i) {
        if (rec.Play(clock, true) == CFlugrecorder::PlayResult::Paused && clock <= rec.firstTime) break;
        clock -= 0.05f;
    }
    return 0;
}
