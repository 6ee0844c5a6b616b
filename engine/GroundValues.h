#pragma once
// The values of a ground surface as the world file (BODEN, FBODEN: the first ten) and the panorama file
// (ground surfaces: thirteen) give them: bumps 0..3, friction addend 4 and factor 5, stiffness 6 and 7,
// first-stage limit 8, damping 9; panorama only: height offset 10, bump limit 11, friction of models
// without wheels 12.
constexpr int GROUND_VALUES = 13;

// Brings each of the first `count` values within what a ground can be, so that no file can drive the
// contact physics out of the numbers; a value that is not a number takes the built-in grass's.
void BoundGroundValues(float* values, int count);
