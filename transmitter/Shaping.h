#pragma once
// Shaping of control signals inside the flight models: stick expo, linkage play, servo dead time.

// x shaped by the curve expo (percent, -100 .. 100); the result keeps the sign of x.
float ApplyExpo(float x, float expo);

struct Backlash {
    float width = 0.0f;
    float output = 0.0f;
    float direction = 1.0f;
    void Init(float w);
    void Step(float x);
};

struct DelayLine {
    static constexpr int SLOTS = 15;
    float values[SLOTS] = {};
    float spans[SLOTS] = {};
    float accumulated = 0.0f;
    int index = 0;
    void Init();
    // Stores the value and returns the input as it was `offset` seconds ago (offset <= 0).
    float Step(float value, float dt, float offset);
};
