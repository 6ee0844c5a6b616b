/*
 * Shapes control signals: an expo curve, a backlash band, and a delay line that returns the input
 * as it was a time offset ago by interpolating stored samples.
 */
#include "transmitter/Shaping.h"

#include <cmath>

// Positive expo blends toward a log curve, negative toward an exponential one; both map 0 to 0 and
// 1 to 1, and the sign is mirrored. Example: expo 100, x 0.5 gives log(33)/log(65), about 0.84.
float ApplyExpo(float x, float expo) {
    const float f = expo / 100.0f;
    const float a = std::fabs(x);
    float y;
    if (f >= 0.0f) {
        y = (1.0f - f) * a + f * std::log(64.0f * a + 1.0f) / std::log(65.0f);
    } else {
        const float g = -f;
        y = (1.0f - g) * a + g * (std::pow(65.0f, a) - 1.0f) / 64.0f;
    }
    return x < 0.0f ? -y : y;
}

void Backlash::Init(float w) {
    width = w;
    output = -w;
    direction = 1.0f;
}

void Backlash::Step(float x) {
    const float o = output;
    // Inside ±width the output holds; outside it trails the input by width. Example: width 0.1,
    // output 0, x 0.25 gives 0.15.
    if (x > o + width) {
        output = x - width;
        direction = 1.0f;
    } else if (x < o - width) {
        output = x + width;
        direction = -1.0f;
    }
}

void DelayLine::Init() {
    for (int i = 0; i < SLOTS; ++i) {
        values[i] = 0.0f;
        spans[i] = 0.01f;
    }
    accumulated = 0.0f;
    index = 0;
}

// Times run back from now: the newest sample is at 0 and older ones at minus their summed spans,
// so offset is a time at or before 0.
float DelayLine::Step(float value, float dt, float offset) {
    values[index] = value;
    accumulated += dt;
    spans[index] = accumulated;

    // Walk back pair by pair until the offset lies between the two samples.
    int newer = index;
    float newerTime = 0.0f;
    int older = newer == 0 ? SLOTS - 1 : newer - 1;
    float olderTime = newerTime - spans[newer];
    for (int tried = 1; !(offset >= olderTime && offset <= newerTime) && tried < SLOTS - 1; ++tried) {
        newer = older;
        newerTime = olderTime;
        older = newer == 0 ? SLOTS - 1 : newer - 1;
        olderTime = newerTime - spans[newer];
    }
    const float span = newerTime - olderTime;
    float result;
    if (span > 0.0f)
        result = values[older] + (values[newer] - values[older]) * (offset - olderTime) / span;
    else
        result = values[newer];

    // A slot advances only after 0.002 has accumulated; shorter steps overwrite the same slot as
    // its span grows.
    if (accumulated > 0.002f) {
        index = index == SLOTS - 1 ? 0 : index + 1;
        accumulated = 0.0f;
    }
    return result;
}
