#pragma once
// Angle constants in single precision, the values the physics and the file formats use.

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717958f;
constexpr float kDegPerRad = 57.29578f;
constexpr float kRadPerDeg = 0.01745329f;
constexpr float kRadPerSecPerRpm = 0.10472f; // 2 pi / 60
